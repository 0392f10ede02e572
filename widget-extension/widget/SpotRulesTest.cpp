/*
 * Table tests for two helpers of the forecast provider. clockTime takes five user-perceived
 * characters after the first capital T, and zoneLink writes coordinates into a zone link. A seeded
 * random run then checks that every written coordinate parses back to the exact same double.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "widget-extension/widget/SpotForecastProvider.h"

namespace {

// The rule counts characters, not format: any five after the first T are taken ("uesda", "12T34"),
// fewer than five give none, and a lowercase t does not count.
TEST(ClockTime, TakesFiveCharactersAfterTheFirstCapitalT) {
    const struct {
        const char* text;
        std::optional<std::string> clock;
    } cases[] = {
        {"2025-06-01T06:00:00", "06:00"},
        {"2025-06-01T06:00", "06:00"},
        {"2025-06-01T6:00", std::nullopt},
        {"Tuesday", "uesda"},
        {"2025-06-01T", std::nullopt},
        {"2025-06-01", std::nullopt},
        {"", std::nullopt},
        {"2025T06:00T09:00", "06:00"},
        {"xT12T34", "12T34"},
        {"2025-06-01t06:00", std::nullopt},
        // Characters as a user sees them: a T with a combining acute is not a T...
        {"2025-06-01T\u0301"
         "06:00",
         std::nullopt},
        {"T\u0301xT06:00", "06:00"},
        // ...and a letter with its mark, or a flag, counts once.
        {"Te\u0301e\u0301e\u0301e\u0301e\u0301", "e\u0301e\u0301e\u0301e\u0301e\u0301"},
        {"T\U0001F1FA\U0001F1F8\U0001F1FA\U0001F1F8:0", std::nullopt},
        {"T\U0001F1FA\U0001F1F8\U0001F1FA\U0001F1F8:00x", "\U0001F1FA\U0001F1F8\U0001F1FA\U0001F1F8:00"},
        {"T\xff\xfe\xfd\xfc\xfb\xfa", "\xff\xfe\xfd\xfc\xfb"},
    };
    for (const auto& c : cases) EXPECT_EQ(clockTime(c.text), c.clock) << c.text;
}

// Shortest digits that read back: 0.1 + 0.2 needs seventeen digits, whole values get ".0",
// negative zero keeps its sign, and 1e15 stays plain while values below 0.0001 turn scientific.
TEST(ZoneLink, WritesShortestRoundTripCoordinates) {
    const struct {
        double lat, lon;
        const char* link;
    } cases[] = {
        {25, -80.5, "brookwise://zone/25.0/-80.5"},
        {0.00001, 0, "brookwise://zone/1e-05/0.0"},
        {0.000012, 100, "brookwise://zone/1.2e-05/100.0"},
        {-0.0, 0.5, "brookwise://zone/-0.0/0.5"},
        {0.0001, -0.0001, "brookwise://zone/0.0001/-0.0001"},
        {-0.00009999, 1e-300, "brookwise://zone/-9.999e-05/1e-300"},
        {24.5551, -81.78, "brookwise://zone/24.5551/-81.78"},
        {0.1 + 0.2, -90, "brookwise://zone/0.30000000000000004/-90.0"},
        {5e-324, 180, "brookwise://zone/5e-324/180.0"},
        {123456789.125, 1e15, "brookwise://zone/123456789.125/1000000000000000.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(zoneLink(c.lat, c.lon).absoluteString(), c.link);
}

TEST(ZoneLink, EveryCoordinateReadsBackToTheSameNumber) {
    // The fixed seed keeps the run repeatable; lon covers powers of ten down to 1e-320, into
    // subnormal values, with a sign that alternates.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> degrees(-180, 180);
    std::uniform_real_distribution<double> powers(-320, 20);
    for (int i = 0; i < 2000; ++i) {
        double lat = degrees(random);
        double lon = std::pow(10.0, powers(random)) * (i % 2 ? -1 : 1);
        auto path = zoneLink(lat, lon).absoluteString().substr(std::string("brookwise://zone/").size());
        auto slash = path.find('/');
        ASSERT_NE(slash, std::string::npos) << path;
        // Exact equality: the text must read back to the very same value, not a close one.
        EXPECT_EQ(std::strtod(path.substr(0, slash).c_str(), nullptr), lat) << path;
        EXPECT_EQ(std::strtod(path.substr(slash + 1).c_str(), nullptr), lon) << path;
    }
}

}  // namespace
