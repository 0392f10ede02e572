#pragma once

#include <optional>
#include <string>

namespace UI {

// A colour of the declarative view framework: sRGB components with an opacity, a grey by white level, or one of
// the platform's named colours, which are kept by name (their look is the system's).
struct Color {
    enum class Kind { rgb, white, named };

    Kind kind = Kind::rgb;
    double red = 0, green = 0, blue = 0;  // rgb
    double white = 0;                     // white
    std::string name;                     // named: "white", "cyan", "secondary", "orange", "red", ...
    double opacity = 1;

    static Color sRGB(double r, double g, double b, double opacity = 1) {
        Color c;
        c.red = r;
        c.green = g;
        c.blue = b;
        c.opacity = opacity;
        return c;
    }
    static Color grey(double whiteLevel, double opacity = 1) {
        Color c;
        c.kind = Kind::white;
        c.white = whiteLevel;
        c.opacity = opacity;
        return c;
    }
    static Color named(std::string name) {
        Color c;
        c.kind = Kind::named;
        c.name = std::move(name);
        return c;
    }
    static Color white_() { return named("white"); }
    static Color cyan() { return named("cyan"); }
    static Color secondary() { return named("secondary"); }
    static Color orange() { return named("orange"); }
    static Color red_() { return named("red"); }

    Color withOpacity(double o) const {
        Color c = *this;
        c.opacity = o;
        return c;
    }

    // "sRGB(0.937, 0.267, 0.267, 1)", "white(0.55, 1)", "cyan" or "cyan(0.6)".
    std::string description() const;

    bool operator==(const Color&) const = default;
};

}  // namespace UI
