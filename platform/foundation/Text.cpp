#include "platform/foundation/Text.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

namespace Foundation {

namespace {
// One code point at `i`: its value and length, or a length of 1 and a negative value for a bad byte.
utf8proc_ssize_t next(std::string_view text, std::size_t i, utf8proc_int32_t& cp) {
    auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                              static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
    if (n <= 0) {
        cp = -1;
        return 1;
    }
    return n;
}
}  // namespace

bool isValidUTF8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        utf8proc_int32_t cp;
        auto n = next(text, i, cp);
        if (cp < 0) return false;
        i += static_cast<std::size_t>(n);
    }
    return true;
}

std::vector<std::string_view> graphemeClusters(std::string_view text) {
    std::vector<std::string_view> out;
    utf8proc_int32_t state = 0;
    utf8proc_int32_t previous = -1;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        utf8proc_int32_t cp;
        auto n = next(text, i, cp);
        if (i > start) {
            bool breakHere = previous < 0 || cp < 0 || utf8proc_grapheme_break_stateful(previous, cp, &state);
            if (breakHere) {
                out.push_back(text.substr(start, i - start));
                start = i;
                if (previous < 0 || cp < 0) state = 0;
            }
        }
        previous = cp;
        i += static_cast<std::size_t>(n);
    }
    if (start < text.size()) out.push_back(text.substr(start));
    return out;
}

std::string canonicalDecomposition(std::string_view text) {
    if (!isValidUTF8(text)) return std::string(text);
    utf8proc_uint8_t* result = nullptr;
    auto n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                          static_cast<utf8proc_ssize_t>(text.size()), &result,
                          static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_STABLE));
    if (n < 0 || !result) return std::string(text);
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owner(result, &std::free);
    return std::string(reinterpret_cast<const char*>(result), static_cast<std::size_t>(n));
}

bool canonicallyEquivalent(std::string_view a, std::string_view b) {
    if (a == b) return true;
    return canonicalDecomposition(a) == canonicalDecomposition(b);
}

}  // namespace Foundation
