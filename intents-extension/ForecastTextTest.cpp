/*
 * Tabulates how scoreText rounds, bounds and blanks scores, and how clockTime picks five
 * user-visible characters after the first T.
 */
#include "intents-extension/ForecastText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace BrookwiseIntents {
namespace {

// -0.4 and -0.0 both round to negative zero, which the int64 cast turns into plain 0.
// 0.49999999999999994 must give 0, whereas adding 0.5 and flooring would give 1, because that sum
// rounds up to 1.0.
TEST(ScoreText, RoundsHalfAwayFromZeroAndNeverWritesMinusZero) {
    struct Case {
        std::optional<double> score;
        const char* text;
    } cases[] = {
        {72, "72"},          {72.5, "73"}, {81.49, "81"}, {100, "100"}, {-2.5, "-3"},
        {-3.5, "-4"},        {-0.5, "-1"}, {-0.4, "0"},   {-0.0, "0"},  {0.49999999999999994, "0"},
        {std::nullopt, "—"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scoreText(c.score), c.text) << (c.score ? std::to_string(*c.score) : "absent");
    }
}

TEST(ScoreText, NonFiniteAndBeyondSixtyFourBitsReadAsNoScoreAsInTheWidget) {
    EXPECT_EQ(scoreText(std::numeric_limits<double>::quiet_NaN()), "—");
    EXPECT_EQ(scoreText(std::numeric_limits<double>::infinity()), "—");
    EXPECT_EQ(scoreText(-std::numeric_limits<double>::infinity()), "—");

    EXPECT_EQ(scoreText(-9223372036854775808.0), "-9223372036854775808");  // the last value that fits
    EXPECT_EQ(scoreText(9223372036854775808.0), "—");                      // the first that does not
    EXPECT_EQ(scoreText(-1e20), "—");
    EXPECT_EQ(scoreText(std::numeric_limits<double>::max()), "—");
}

// "6:00" leaves only four characters after the T, so there is no time. "xT12T34" and "Tuesday"
// show that the first T is taken and the five characters are not checked for a clock shape. A
// lowercase t never matches.
TEST(ClockTime, TakesFiveCharactersAfterTheFirstT) {
    // A "T" with a combining mark is another character; characters count as a user sees them: a precomposed
    // and a decomposed é, a family emoji, then "12".
    const std::string kMarkedT = "2025-06-01T\u0301" + std::string("06:00");
    // kWideTime is five user-visible characters (é, e plus accent, one joined family emoji, 1, 2)
    // spread over many more bytes. The trailing x in kWideCharacters is the sixth and must be left
    // out.
    const std::string kWideTime =
        "\u00e9e\u0301\U0001F468\u200D\U0001F469\u200D\U0001F467" + std::string("12");
    const std::string kWideCharacters = "T" + kWideTime + "x";
    struct Case {
        std::string text;
        std::optional<std::string> time;
    } cases[] = {
        {"2025-06-01T06:00:00", "06:00"},
        {"2025-06-01T06:00", "06:00"},
        {"2025-06-01T6:00", std::nullopt},
        {"2025-06-01", std::nullopt},
        {"2025-06-01T", std::nullopt},
        {"2025T06:00T09:00", "06:00"},
        {"xT12T34", "12T34"},
        {"Tuesday", "uesda"},
        {"2025-06-01t06:00", std::nullopt},
        {kMarkedT, std::nullopt},
        {kWideCharacters, kWideTime},
        {"T\U0001F3A3\U0001F3A3:\U0001F3A3", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(clockTime(c.text), c.time) << c.text;
}

}  // namespace
}  // namespace BrookwiseIntents
