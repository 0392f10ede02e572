#include "platform/ui/Color.h"

#include <cstdio>

namespace UI {

namespace {
std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}
}  // namespace

std::string Color::description() const {
    switch (kind) {
        case Kind::rgb:
            return "sRGB(" + number(red) + ", " + number(green) + ", " + number(blue) + ", " + number(opacity) + ")";
        case Kind::white: return "white(" + number(white) + ", " + number(opacity) + ")";
        case Kind::named: return opacity == 1 ? name : name + "(" + number(opacity) + ")";
    }
    return "?";
}

}  // namespace UI
