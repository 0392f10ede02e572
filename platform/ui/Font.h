#pragma once

#include <optional>
#include <string>

namespace UI {

// A font of the declarative view framework: the system font at a size in points, or at one of the platform's
// text styles (whose size follows the user's text size), with a weight, a design and optionally monospaced
// digits.
struct Font {
    enum class Weight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };
    enum class Design {
        standard,
        serif,
        rounded,
        monospaced
    };  // `standard` is the platform's default design
    enum class TextStyle {
        largeTitle,
        title,
        title2,
        title3,
        headline,
        subheadline,
        body,
        callout,
        footnote,
        caption,
        caption2
    };

    std::optional<double> size;          // a fixed size, or
    std::optional<TextStyle> textStyle;  // a text style
    std::optional<Weight> weight;        // absent: the text style's own weight
    Design design = Design::standard;
    bool monospacedDigit = false;

    // The system font at a size; regular unless a weight is named.
    static Font system(double size, Weight weight = Weight::regular, Design design = Design::standard);
    static Font system(TextStyle style, Design design = Design::standard);
    static Font headline() { return system(TextStyle::headline); }
    static Font footnote() { return system(TextStyle::footnote); }

    Font withMonospacedDigit() const;

    // "system(size: 13, weight: semibold, design: default, monospacedDigit: false)",
    // "system(style: footnote, weight: default, design: default, monospacedDigit: false)".
    std::string description() const;

    bool operator==(const Font&) const = default;
};

const char* name(Font::Weight weight);
const char* name(Font::Design design);
const char* name(Font::TextStyle style);

}  // namespace UI
