#pragma once

#include <string>
#include <string_view>

namespace UI {

// The shortest text that reads back to the same double ("22.04", "1", "1e-05"); "infinity", "-infinity",
// "nan".
std::string numberText(double value);

// A JSON string literal, written as JSONSerialization writes strings: quotes, backslashes and control
// characters escaped, other UTF-8 kept as it is.
std::string jsonString(std::string_view text);

}  // namespace UI
