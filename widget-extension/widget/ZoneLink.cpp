#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "widget-extension/widget/SpotForecastProvider.h"

namespace {

// The shortest decimal text that reads back to `value`: plain notation from 0.0001 up, a whole value with
// ".0", scientific below 0.0001 ("1e-05", "1.2e-05") and from 2^53 up, where plain digits would only pad
// zeros.
std::string coordinateText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    std::string sign = std::signbit(value) ? "-" : "";
    double magnitude = std::fabs(value);
    if (magnitude == 0) return sign + "0.0";

    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
    std::string_view text(buf, static_cast<std::size_t>(result.ptr - buf));  // "d.ddde±XX", shortest digits
    auto e = text.find('e');
    std::string digits(text.substr(0, e));
    if (digits.size() > 1) digits.erase(1, 1);  // drop the point
    int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());

    if (magnitude < 1e-4 || magnitude >= 9007199254740992.0) {
        std::string out = sign + digits.substr(0, 1);
        // Not "." + text: g++ 12 at -O3 takes that for an overlapping copy (a -Wrestrict false alarm).
        if (digits.size() > 1) out.append(".").append(digits, 1);
        char power[16];
        std::snprintf(power, sizeof power, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return out + power;
    }
    int count = static_cast<int>(digits.size());
    if (exponent < 0) return sign + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    if (exponent >= count - 1)
        return sign + digits + std::string(static_cast<std::size_t>(exponent - count + 1), '0') + ".0";
    auto point = static_cast<std::size_t>(exponent + 1);
    return sign + digits.substr(0, point) + "." + digits.substr(point);
}

}  // namespace

Foundation::URL zoneLink(double lat, double lon) {
    std::string text = "brookwise://zone/" + coordinateText(lat) + "/" + coordinateText(lon);
    if (auto url = Foundation::URL::parse(text)) return *url;
    return *Foundation::URL::parse("brookwise://");
}
