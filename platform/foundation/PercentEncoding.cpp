/*
 * Implements percent-encoding over a 128-bit ASCII membership set. The named URL sets are built on
 * first use from the alphanumerics plus punctuation and are returned by reference.
 * addingPercentEncoding checks UTF-8 validity and then defers to percentEncodedBytes, which
 * escapes byte by byte. removingPercentEncoding decodes the escapes and rejects a result that is
 * not valid UTF-8.
 */
#include "platform/foundation/PercentEncoding.h"

#include "platform/foundation/Text.h"

namespace Foundation {

namespace {
constexpr std::string_view kAlphanumerics = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Accepts either case, so "%c3" decodes like "%C3"; -1 marks a non-hex character.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

CharacterSet withAlphanumerics(std::string_view more) {
    CharacterSet set(kAlphanumerics);
    set.insert(more);
    return set;
}
}  // namespace

CharacterSet::CharacterSet(std::string_view members) {
    insert(members);
}

CharacterSet& CharacterSet::insert(std::string_view members) {
    // Bytes 128 and above are skipped, so a set never holds a non-ASCII byte and every byte of a
    // multi-byte character gets escaped.
    for (unsigned char c : members)
        if (c < 128) bits_.set(c);
    return *this;
}

CharacterSet& CharacterSet::remove(std::string_view members) {
    for (unsigned char c : members)
        if (c < 128) bits_.reset(c);
    return *this;
}

const CharacterSet& CharacterSet::urlPathAllowed() {
    // A function-local static is built once, thread-safely, on the first call and lives until
    // exit, so callers may keep the reference.
    static const CharacterSet set = withAlphanumerics("!$&'()*+,-./:=@_~");
    return set;
}

const CharacterSet& CharacterSet::urlQueryAllowed() {
    static const CharacterSet set = withAlphanumerics("!$&'()*+,-./:;=?@_~");
    return set;
}

const CharacterSet& CharacterSet::urlFragmentAllowed() {
    static const CharacterSet set = withAlphanumerics("!$&'()*+,-./:;=?@_~");
    return set;
}

const CharacterSet& CharacterSet::urlHostAllowed() {
    static const CharacterSet set = withAlphanumerics("!$&'()*+,-.:;=[]_~");
    return set;
}

const CharacterSet& CharacterSet::alphanumerics() {
    static const CharacterSet set(kAlphanumerics);
    return set;
}

std::string percentEncodedBytes(std::string_view text, const CharacterSet& allowed) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        // '%' is escaped even when the set contains it, so a literal '%' is never mistaken for an
        // escape.
        if (c != '%' && allowed.contains(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high nibble comes first, then the low one, so byte 0xC3 becomes "%C3".
            out += kHexDigits[c >> 4];
            out += kHexDigits[c & 0xF];
        }
    }
    return out;
}

std::optional<std::string> addingPercentEncoding(std::string_view text, const CharacterSet& allowed) {
    if (!isValidUTF8(text)) return std::nullopt;
    return percentEncodedBytes(text, allowed);
}

std::optional<std::string> removingPercentEncoding(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // An escape needs two more characters, so "%2" at the end fails instead of reading past
        // the text.
        if (i + 2 >= text.size()) return std::nullopt;
        int high = hexValue(text[i + 1]);
        int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // Decoded bytes are checked together at the end, since one multi-byte character arrives as
        // several separate escapes.
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    if (!isValidUTF8(out)) return std::nullopt;
    return out;
}

}  // namespace Foundation
