/*
 * Formats doubles for the view dumps in std::to_chars' shortest round-trip form, spelling out NaN
 * and the infinities; jsonString hands quoting to Foundation::jsonQuoted.
 */
#include "platform/ui/NumberText.h"

#include <charconv>
#include <cmath>

#include "platform/foundation/JSON.h"

namespace UI {

std::string numberText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "infinity" : "-infinity";
    char buf[40];
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

std::string jsonString(std::string_view text) {
    return Foundation::jsonQuoted(text);
}

}  // namespace UI
