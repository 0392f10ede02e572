/*
 * Describes a colour as text, printing every number through numberText so that all three kinds
 * format alike.
 */
#include "platform/ui/Color.h"

#include "platform/ui/NumberText.h"

namespace UI {

std::string Color::description() const {
    switch (kind) {
        case Kind::rgb:
            return "sRGB(" + numberText(red) + ", " + numberText(green) + ", " + numberText(blue) + ", " +
                   numberText(opacity) + ")";
        case Kind::white:
            return "white(" + numberText(white) + ", " + numberText(opacity) + ")";
        case Kind::named:
            // An opaque named colour is just its name, such as "cyan"; at opacity 0.6 it becomes
            // "cyan(0.6)".
            return opacity == 1 ? name : name + "(" + numberText(opacity) + ")";
    }
    return "?";
}

}  // namespace UI
