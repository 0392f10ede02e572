#include "platform/foundation/Text.h"

#include <utf8proc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// Strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF. The JSON reader checks every answer
// with it, so runs of ASCII go eight bytes at a time.
bool isValidUTF8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        for (std::uint64_t word; i + 8 <= n; i += 8) {
            std::memcpy(&word, p + i, 8);
            if (word & 0x8080808080808080) break;
        }
        if (i >= n) break;
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The second byte's range depends on the lead: it is what rules out overlongs, surrogates and values
        // past U+10FFFF; every later byte is 0x80..0xBF.
        std::size_t length;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (n - i < length || p[i + 1] < low || p[i + 1] > high) return false;
        for (std::size_t k = 2; k < length; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        i += length;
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
