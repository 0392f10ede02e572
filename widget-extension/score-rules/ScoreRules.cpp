/*
 * Turns an optional bite score into its shown text and band colour, and keeps the brand navy. The
 * text path rounds first, then checks the range before the integer cast. The colour path compares
 * the unrounded score against descending thresholds.
 */
#include "widget-extension/score-rules/ScoreRules.h"

#include <cmath>
#include <cstdint>

namespace {
// Shown for an absent score and for any score that cannot become a 64-bit integer.
constexpr const char* kNoScore = "\u2014";
// 2^63: the first value past the int64 range; -2^63 itself still fits.
constexpr double kInt64Limit = 9223372036854775808.0;
}  // namespace

std::string scoreText(std::optional<double> score) {
    if (!score) return kNoScore;
    double rounded = std::round(*score);                                       // halves away from zero
    // Casting a double outside the int64 range is undefined behaviour, so the check must come
    // before the cast. -2^63 passes, while 2^63 and the infinities fail.
    if (!(rounded >= -kInt64Limit && rounded < kInt64Limit)) return kNoScore;  // NaN fails both tests
    return std::to_string(static_cast<std::int64_t>(rounded));
}

UI::Color scoreColor(std::optional<double> score) {
    if (!score) return UI::Color::grey(0.55);
    double s = *score;
    // The first threshold met wins. NaN fails every comparison and falls through to light grey;
    // +infinity is red.
    if (s >= 90) return UI::Color::sRGB(0.937, 0.267, 0.267);
    if (s >= 70) return UI::Color::sRGB(0.976, 0.451, 0.086);
    if (s >= 50) return UI::Color::sRGB(0.98, 0.8, 0.082);
    if (s >= 30) return UI::Color::sRGB(0.133, 0.773, 0.369);
    return UI::Color::grey(0.78);
}

const UI::Color& brandNavy() {
    // A function-local static is built on first call, once, even with concurrent callers, so every
    // call returns the same object.
    static const UI::Color navy = UI::Color::sRGB(0.039, 0.086, 0.157);
    return navy;
}
