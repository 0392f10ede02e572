#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace BrookwiseIntents {

// The text of a bite score: rounded half away from zero, in decimal digits, a minus sign only when the
// rounded value is negative. Absent and non-finite scores give "—". A score whose rounded value lies beyond a
// 64-bit integer is already whole and is written with all of its digits (1e20 gives 100000000000000000000).
std::string scoreText(std::optional<double> score);

// The clock time of a local date-time text: the five characters (as a user sees them) after the first "T",
// when more than four follow it.
std::optional<std::string> clockTime(std::string_view localDateTime);

}  // namespace BrookwiseIntents
