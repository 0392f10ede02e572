#pragma once

#include <bitset>
#include <optional>
#include <string>
#include <string_view>

namespace Foundation {

// A set of ASCII characters that percent-encoding leaves alone. Only ASCII members count.
class CharacterSet {
public:
    CharacterSet() = default;
    explicit CharacterSet(std::string_view members);

    bool contains(unsigned char c) const { return c < 128 && bits_.test(c); }
    CharacterSet& insert(std::string_view members);
    CharacterSet& remove(std::string_view members);

    // A-Z a-z 0-9 ! $ & ' ( ) * + , - . / : = @ _ ~  (no ; ? # [ ] % or space)
    static const CharacterSet& urlPathAllowed();
    // The path set plus "?" and ";".
    static const CharacterSet& urlQueryAllowed();
    static const CharacterSet& urlFragmentAllowed();
    static const CharacterSet& urlHostAllowed();
    static const CharacterSet& alphanumerics();

private:
    std::bitset<128> bits_;
};

// addingPercentEncoding(withAllowedCharacters:): every UTF-8 byte outside the set becomes "%XX" with upper-case
// hex digits; "%" itself is always encoded. nullopt when the text is not valid UTF-8.
std::optional<std::string> addingPercentEncoding(std::string_view text, const CharacterSet& allowed);

// Every byte outside `allowed`, "%" included, as "%XX" with upper-case hex digits. Works on bytes, so text
// that is not UTF-8 still encodes.
std::string percentEncodedBytes(std::string_view text, const CharacterSet& allowed);

// removingPercentEncoding: nullopt for a malformed escape or a result that is not valid UTF-8.
std::optional<std::string> removingPercentEncoding(std::string_view text);

}  // namespace Foundation
