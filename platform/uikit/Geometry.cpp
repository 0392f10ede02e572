#include "platform/uikit/Geometry.h"

#include <cmath>
#include <cstdio>

namespace UIKit {

namespace {
std::string number(double v) {
    char buf[32];
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.0f", v == 0 ? 0.0 : v);
    } else {
        std::snprintf(buf, sizeof buf, "%.17g", v);
    }
    return buf;
}
}  // namespace

std::string describe(const CGRect& rect) {
    // Appended, not "(" + text: g++ 12 at -O3 takes that for an overlapping copy (a -Wrestrict false alarm).
    return std::string("(").append(number(rect.origin.x)).append(", ").append(number(rect.origin.y)).append(", ")
        .append(number(rect.size.width)).append(", ").append(number(rect.size.height)).append(")");
}

}  // namespace UIKit
