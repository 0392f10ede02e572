#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace BrookwiseIntents {

// The text of a bite score: rounded half away from zero, in decimal digits, a minus sign only when the
// rounded value is negative. Absent and non-finite scores, and those whose rounded value lies beyond a 64-bit
// integer, give "—", as in the widget.
std::string scoreText(std::optional<double> score);

// The clock time of a local date-time text: the five characters (as a user sees them) after the first "T",
// when more than four follow it.
std::optional<std::string> clockTime(std::string_view localDateTime);

}  // namespace BrookwiseIntents
