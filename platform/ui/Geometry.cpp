/*
 * Spells each alignment, line cap and line join enumerator as text, using the enumerator's own
 * name. Each switch covers every enumerator and returns, so the trailing "?" is reached only for a
 * value cast from outside the enum.
 */
#include "platform/ui/Geometry.h"

namespace UI {

const char* name(HorizontalAlignment alignment) {
    switch (alignment) {
        case HorizontalAlignment::leading:
            return "leading";
        case HorizontalAlignment::center:
            return "center";
        case HorizontalAlignment::trailing:
            return "trailing";
    }
    return "?";
}

// Besides top, center and bottom, VerticalAlignment has two baseline cases, and each has its own
// text.
const char* name(VerticalAlignment alignment) {
    switch (alignment) {
        case VerticalAlignment::top:
            return "top";
        case VerticalAlignment::center:
            return "center";
        case VerticalAlignment::bottom:
            return "bottom";
        case VerticalAlignment::firstTextBaseline:
            return "firstTextBaseline";
        case VerticalAlignment::lastTextBaseline:
            return "lastTextBaseline";
    }
    return "?";
}

// The corner alignments put the vertical edge first in their names, for example topLeading and
// bottomTrailing.
const char* name(Alignment alignment) {
    switch (alignment) {
        case Alignment::center:
            return "center";
        case Alignment::leading:
            return "leading";
        case Alignment::trailing:
            return "trailing";
        case Alignment::top:
            return "top";
        case Alignment::bottom:
            return "bottom";
        case Alignment::topLeading:
            return "topLeading";
        case Alignment::topTrailing:
            return "topTrailing";
        case Alignment::bottomLeading:
            return "bottomLeading";
        case Alignment::bottomTrailing:
            return "bottomTrailing";
    }
    return "?";
}

const char* name(LineCap cap) {
    switch (cap) {
        case LineCap::butt:
            return "butt";
        // LineCap::round and LineJoin::round both print "round"; the overload chosen by the
        // argument's type tells them apart.
        case LineCap::round:
            return "round";
        case LineCap::square:
            return "square";
    }
    return "?";
}

const char* name(LineJoin join) {
    switch (join) {
        case LineJoin::miter:
            return "miter";
        case LineJoin::round:
            return "round";
        case LineJoin::bevel:
            return "bevel";
    }
    return "?";
}

}  // namespace UI
