/*
 * Makes system fonts either by size or by text style, and writes a font as text. The name
 * functions give each enumerator the spelling that description uses, and return "?" for a value
 * outside the enum.
 */
#include "platform/ui/Font.h"

#include "platform/ui/NumberText.h"

namespace UI {

// A sized font leaves textStyle empty, so its description prints a size but no style.
Font Font::system(double size, Weight weight, Design design) {
    Font font;
    font.size = size;
    font.weight = weight;
    font.design = design;
    return font;
}

// A style font leaves size and weight empty, so its weight is printed as "default", meaning the
// style's own weight.
Font Font::system(TextStyle style, Design design) {
    Font font;
    font.textStyle = style;
    font.design = design;
    return font;
}

// Works on a copy, so the original font keeps its digits.
Font Font::withMonospacedDigit() const {
    Font font = *this;
    font.monospacedDigit = true;
    return font;
}

std::string Font::description() const {
    std::string out = "system(";
    if (size) out += "size: " + numberText(*size);
    // The comma before the style is printed only when a size came first, so a font with only a
    // style opens with "system(style: ".
    if (textStyle) out += std::string(size ? ", " : "") + "style: " + name(*textStyle);
    // The weight is always printed; an unset weight reads "default".
    out += std::string(", weight: ") + (weight ? name(*weight) : "default");
    out += std::string(", design: ") + name(design);
    out += std::string(", monospacedDigit: ") + (monospacedDigit ? "true" : "false") + ")";
    return out;
}

const char* name(Font::Weight weight) {
    switch (weight) {
        case Font::Weight::ultraLight:
            return "ultraLight";
        case Font::Weight::thin:
            return "thin";
        case Font::Weight::light:
            return "light";
        case Font::Weight::regular:
            return "regular";
        case Font::Weight::medium:
            return "medium";
        case Font::Weight::semibold:
            return "semibold";
        case Font::Weight::bold:
            return "bold";
        case Font::Weight::heavy:
            return "heavy";
        case Font::Weight::black:
            return "black";
    }
    // Reached only for a value outside the enumerators, since every case returns.
    return "?";
}

const char* name(Font::Design design) {
    switch (design) {
        case Font::Design::standard:
            // The enumerator standard is spelt "default" in text.
            return "default";
        case Font::Design::serif:
            return "serif";
        case Font::Design::rounded:
            return "rounded";
        case Font::Design::monospaced:
            return "monospaced";
    }
    return "?";
}

const char* name(Font::TextStyle style) {
    switch (style) {
        case Font::TextStyle::largeTitle:
            return "largeTitle";
        case Font::TextStyle::title:
            return "title";
        case Font::TextStyle::title2:
            return "title2";
        case Font::TextStyle::title3:
            return "title3";
        case Font::TextStyle::headline:
            return "headline";
        case Font::TextStyle::subheadline:
            return "subheadline";
        case Font::TextStyle::body:
            return "body";
        case Font::TextStyle::callout:
            return "callout";
        case Font::TextStyle::footnote:
            return "footnote";
        case Font::TextStyle::caption:
            return "caption";
        case Font::TextStyle::caption2:
            return "caption2";
    }
    return "?";
}

}  // namespace UI
