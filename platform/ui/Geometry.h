/*
 * Declares the layout and stroke values of the view framework: alignments, an edge set combined
 * bit by bit, line caps and joins, stroke styles and angles. The name overloads give each
 * alignment, cap and join its text.
 */
#pragma once

#include <vector>

namespace UI {

enum class HorizontalAlignment { leading, center, trailing };
enum class VerticalAlignment { top, center, bottom, firstTextBaseline, lastTextBaseline };
enum class Alignment {
    center,
    leading,
    trailing,
    top,
    bottom,
    topLeading,
    topTrailing,
    bottomLeading,
    bottomTrailing
};

const char* name(HorizontalAlignment alignment);
const char* name(VerticalAlignment alignment);
const char* name(Alignment alignment);

// A set of the four edges of a view, for padding.
enum class EdgeSet : unsigned {
    // Each edge has its own bit, so any set of edges fits in one unsigned value.
    top = 1,
    leading = 2,
    bottom = 4,
    trailing = 8,
    horizontal = leading | trailing,
    vertical = top | bottom,
    all = top | leading | bottom | trailing,
};
// Combines sets bit by bit, so top | leading is 3.
constexpr EdgeSet operator|(EdgeSet a, EdgeSet b) {
    return static_cast<EdgeSet>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool contains(EdgeSet set, EdgeSet edge) {
    // True only when every bit of edge is in set, so contains(horizontal, leading) holds but
    // contains(leading, horizontal) does not.
    return (static_cast<unsigned>(set) & static_cast<unsigned>(edge)) == static_cast<unsigned>(edge);
}

enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };
const char* name(LineCap cap);
const char* name(LineJoin join);

// How a shape's outline is stroked; the defaults are the platform's.
struct StrokeStyle {
    double lineWidth = 1;
    LineCap lineCap = LineCap::butt;
    LineJoin lineJoin = LineJoin::miter;
    double miterLimit = 10;
    std::vector<double> dash{};
    double dashPhase = 0;
    bool operator==(const StrokeStyle&) const = default;
};

// An angle, kept in degrees.
struct Angle {
    double degrees = 0;
    static Angle fromDegrees(double d) { return Angle{d}; }
    bool operator==(const Angle&) const = default;
};

}  // namespace UI
