#pragma once

// What each part of a URL keeps as it is when URL and URLComponents write it: the unreserved characters and
// sub-delimiters, plus what the part itself allows.

#include <string_view>

#include "platform/foundation/PercentEncoding.h"

namespace Foundation::URLCharacterSets {

inline constexpr std::string_view kUnreservedAndSubDelims =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~!$&'()*+,;=";

inline const CharacterSet& host() {
    static const CharacterSet set(kUnreservedAndSubDelims);
    return set;
}
inline const CharacterSet& ipLiteral() {
    static const CharacterSet set = CharacterSet(kUnreservedAndSubDelims).insert(":");
    return set;
}
inline const CharacterSet& user() {
    return host();
}
inline const CharacterSet& password() {
    return ipLiteral();
}
inline const CharacterSet& path() {
    static const CharacterSet set = CharacterSet(kUnreservedAndSubDelims).insert(":@/");
    return set;
}
inline const CharacterSet& query() {
    static const CharacterSet set = CharacterSet(kUnreservedAndSubDelims).insert(":@/?");
    return set;
}

}  // namespace Foundation::URLCharacterSets
