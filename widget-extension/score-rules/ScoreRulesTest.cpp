/*
 * Checks score rounding and the dash for unusable numbers, the colour bands at both sides of each
 * threshold, and that brandNavy is a single process-wide value.
 */
#include "widget-extension/score-rules/ScoreRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ScoreText, RoundsHalvesAwayFromZero) {
    const struct {
        std::optional<double> score;
        const char* text;
    } cases[] = {
        {81.5, "82"},
        {81.49, "81"},
        {72.5, "73"},
        {-2.5, "-3"},
        {-0.4, "0"},
        {-0.0, "0"},
        {0, "0"},
        {100, "100"},
        {-0.5, "-1"},
        {0.49999999999999994, "0"},
        {std::nullopt, "\u2014"},
        {-9223372036854775808.0, "-9223372036854775808"},
    };
    // An absent score is streamed as -1 in failure messages.
    for (const auto& c : cases) EXPECT_EQ(scoreText(c.score), c.text) << (c.score ? *c.score : -1);
}

// 2^63 is the first value past the int64 range, so it shows the dash while -2^63 still prints.
TEST(ScoreText, UnreadableNumbersShowTheDashInsteadOfEndingTheProcess) {
    for (double score : {kNaN, kInf, -kInf, 1e300, -1e300, 9223372036854775808.0})
        EXPECT_EQ(scoreText(score), "\u2014") << score;
}

// 89.6 is written "90" but stays orange, because the bands use the unrounded score.
TEST(ScoreColor, BandsComeFromTheUnroundedScore) {
    const auto red = UI::Color::sRGB(0.937, 0.267, 0.267);
    const auto orange = UI::Color::sRGB(0.976, 0.451, 0.086);
    const auto yellow = UI::Color::sRGB(0.98, 0.8, 0.082);
    const auto green = UI::Color::sRGB(0.133, 0.773, 0.369);
    const auto lightGrey = UI::Color::grey(0.78);
    const struct {
        double score;
        UI::Color color;
    } cases[] = {
        {90, red},          {150, red},        {kInf, red},     {89.999, orange},  {89.6, orange},
        {70, orange},       {69.99, yellow},   {50, yellow},    {49.9, green},     {30, green},
        {29.99, lightGrey}, {29.5, lightGrey}, {-5, lightGrey}, {kNaN, lightGrey}, {-kInf, lightGrey},
    };
    for (const auto& c : cases) EXPECT_EQ(scoreColor(c.score), c.color) << c.score;
    EXPECT_EQ(scoreColor(std::nullopt), UI::Color::grey(0.55));
}

// Equal addresses on two calls show that the static is built once.
TEST(BrandNavy, IsOneProcessWideNavy) {
    EXPECT_EQ(&brandNavy(), &brandNavy());
    EXPECT_EQ(brandNavy(), UI::Color::sRGB(0.039, 0.086, 0.157));
}

}  // namespace
