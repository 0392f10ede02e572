#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Foundation {

// Unicode rules the platform's String applies: characters as a user sees them (extended grapheme clusters) and
// equality under canonical equivalence. Invalid UTF-8 never throws: each bad byte counts as one character.
bool isValidUTF8(std::string_view text);
std::vector<std::string_view> graphemeClusters(std::string_view text);
bool canonicallyEquivalent(std::string_view a, std::string_view b);
std::string canonicalDecomposition(std::string_view text);  // NFD, for hashing equal forms alike

}  // namespace Foundation
