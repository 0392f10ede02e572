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
    return "(" + number(rect.origin.x) + ", " + number(rect.origin.y) + ", " + number(rect.size.width) +
           ", " + number(rect.size.height) + ")";
}

}  // namespace UIKit
