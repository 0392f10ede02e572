/*
 * Checks decodeWatchContext against every value type, whole contexts, the millisecond conversion
 * of updatedAt, the next-bite-window rules, and extreme numbers and deep nesting. Each test builds
 * a dictionary inline and compares the decoded result with expected values through WatchContext's
 * defaulted equality.
 */
#include "watch-app/session/WatchContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Foundation::Array;
using Foundation::Date;
using Foundation::Dictionary;
using Foundation::Value;

namespace {

// One value of every property-list type (and null), for the type table.
std::vector<Value> everyType() {
    // Date{1000} is a date, not a number, so updatedAt ignores it. Integer and real both count as
    // numbers. Only the dictionary holds both window keys.
    return {nullptr, true,  std::int64_t{72}, 72.5, "72", Foundation::Data{0x37, 0x32}, Date{1000},
            Array{72}, Dictionary{{"peakTs", 1}, {"peakScore", 2}}};
}

}  // namespace

TEST(WatchContext, EachKeyTakesOnlyItsOwnType) {
    for (const auto& value : everyType()) {
        SCOPED_TRACE(value.debugDescription());
        auto type = value.type();
        bool isNumber = type == Value::Type::integer || type == Value::Type::real;

        auto score = decodeWatchContext({{"currentZoneScore", value}}).score;
        EXPECT_EQ(score.has_value(), isNumber);
        auto name = decodeWatchContext({{"currentZoneName", value}}).zoneName;
        EXPECT_EQ(name, type == Value::Type::string ? "72" : "");
        auto trip = decodeWatchContext({{"activeTrip", value}}).activeTrip;
        EXPECT_EQ(trip, type == Value::Type::boolean);
        auto updated = decodeWatchContext({{"updatedAt", value}}).updatedAt;
        EXPECT_EQ(updated.has_value(), isNumber);
        auto window = decodeWatchContext({{"nextBiteWindow", value}}).nextWindow;
        // The dictionary value has numeric peakTs and peakScore, so it is the one type here that
        // yields a window.
        EXPECT_EQ(window.has_value(), type == Value::Type::dictionary);
    }
}

TEST(WatchContext, ReadsAWholeContext) {
    Dictionary context{
        {"currentZoneScore", 84},
        {"currentZoneName", "Bodega Bay"},
        {"activeTrip", true},
        {"updatedAt", 1500},
        {"nextBiteWindow", Dictionary{{"peakTs", 1.75e12}, {"peakScore", 91}, {"zoneName", "Tomales Point"}}},
        {"CurrentZoneScore", 10},  // keys match exactly
        {"extra", Array{1, 2}},
    };
    WatchContext expected;
    expected.score = 84;
    expected.zoneName = "Bodega Bay";
    expected.activeTrip = true;
    // 1500 ms divided by 1000 gives 1.5 s.
    expected.updatedAt = Date{1.5};
    // The window's own "Tomales Point" wins over the context's "Bodega Bay". The differently cased
    // key and "extra" change nothing.
    expected.nextWindow = NextBiteWindow{1.75e12, 91, "Tomales Point"};
    EXPECT_EQ(decodeWatchContext(context), expected);

    // Whatever an earlier context held, a key that is missing reads as its default.
    WatchContext onlyScore;
    onlyScore.score = 72;
    EXPECT_EQ(decodeWatchContext({{"currentZoneScore", 72}}), onlyScore);
    EXPECT_EQ(decodeWatchContext({}), WatchContext{});
}

TEST(WatchContext, UpdatedAtIsEpochMilliseconds) {
    // Integer and real inputs are both divided by 1000, so -2500.0 ms becomes -2.5 s.
    const std::vector<std::pair<Value, double>> cases = {{0, 0.0}, {1000, 1.0}, {1500, 1.5}, {-2500.0, -2.5}};
    for (const auto& [ms, seconds] : cases) {
        EXPECT_EQ(decodeWatchContext({{"updatedAt", ms}}).updatedAt, Date{seconds}) << ms.debugDescription();
    }
}

TEST(WatchContext, NextBiteWindowNeedsBothNumbersAndFallsBackOnTheZoneName) {
    struct Case {
        const char* name;
        Dictionary context;
        std::optional<NextBiteWindow> window;
    };
    // peakTs is an integer and peakScore a real, so both number types are accepted for the window.
    const Dictionary full{{"peakTs", 1000}, {"peakScore", 91.5}};
    auto with = [](Dictionary d, const char* key, Value v) {
        d.insert_or_assign(key, std::move(v));
        return d;
    };
    auto without = [](Dictionary d, const char* key) {
        d.erase(key);
        return d;
    };
    // No range is checked, so "no bounds" keeps a negative peakTs and a score of 250. A window
    // that lacks either number, or holds one as text or boolean, is dropped.
    const std::vector<Case> cases = {
        {"zone name of its own", {{"currentZoneName", "Bay"}, {"nextBiteWindow", with(full, "zoneName", "Point")}},
         NextBiteWindow{1000, 91.5, "Point"}},
        {"takes the context's zone name", {{"currentZoneName", "Bay"}, {"nextBiteWindow", full}},
         NextBiteWindow{1000, 91.5, "Bay"}},
        {"zone name of another type", {{"currentZoneName", "Bay"}, {"nextBiteWindow", with(full, "zoneName", 7)}},
         NextBiteWindow{1000, 91.5, "Bay"}},
        {"no zone name anywhere", {{"nextBiteWindow", full}}, NextBiteWindow{1000, 91.5, ""}},
        {"context's zone name not a text", {{"currentZoneName", 3}, {"nextBiteWindow", full}},
         NextBiteWindow{1000, 91.5, ""}},
        {"no peakScore", {{"nextBiteWindow", without(full, "peakScore")}}, std::nullopt},
        {"peakTs as text", {{"nextBiteWindow", with(full, "peakTs", "1000")}}, std::nullopt},
        {"peakScore as boolean", {{"nextBiteWindow", with(full, "peakScore", true)}}, std::nullopt},
        {"empty dictionary", {{"nextBiteWindow", Dictionary{}}}, std::nullopt},
        {"array", {{"nextBiteWindow", Array{1000, 91.5}}}, std::nullopt},
        {"no bounds", {{"nextBiteWindow", Dictionary{{"peakTs", -5}, {"peakScore", 250}}}},
         NextBiteWindow{-5, 250, ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeWatchContext(c.context).nextWindow, c.window) << c.name;
    }
}

TEST(WatchContext, OddNumbersAndDeepNestingNeverFail) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    auto huge = decodeWatchContext({{"currentZoneScore", std::numeric_limits<std::int64_t>::max()},
                                    {"updatedAt", 1e308}});
    // A double cannot hold int64 max exactly, so it rounds to 2^63, which is also what this
    // literal parses to.
    EXPECT_EQ(huge.score, 9.223372036854775807e18);
    ASSERT_TRUE(huge.updatedAt.has_value());
    // 1e308 ms divides to 1e305 s without overflow. DOUBLE_EQ allows for rounding in the division.
    EXPECT_DOUBLE_EQ(huge.updatedAt->timeIntervalSince1970, 1e305);
    auto infinite = decodeWatchContext({{"currentZoneScore", -inf}, {"updatedAt", inf}});
    EXPECT_EQ(infinite.score, -inf);
    EXPECT_EQ(infinite.updatedAt, Date{inf});
    auto nan = decodeWatchContext({{"currentZoneScore", std::nan("")}});
    ASSERT_TRUE(nan.score.has_value());
    // NaN is kept as a value. Because NaN never equals itself, the test checks it with isnan.
    EXPECT_TRUE(std::isnan(*nan.score));

    Value deep = Dictionary{{"peakTs", 1}, {"peakScore", 2}};
    // Even steps wrap the value in a dictionary under "nextBiteWindow" and odd steps in a
    // one-element array. The last i is 1999, which is odd, so the outermost value is an array.
    for (int i = 0; i < 2000; ++i) {
        Value inner = std::move(deep);
        if (i % 2) {
            Array array;
            array.push_back(std::move(inner));
            deep = std::move(array);
        } else {
            Dictionary dictionary;
            dictionary.emplace("nextBiteWindow", std::move(inner));
            deep = std::move(dictionary);
        }
    }
    Dictionary context{{"currentZoneScore", deep}, {"currentZoneName", deep}, {"activeTrip", deep},
                       {"updatedAt", deep},        {"nextBiteWindow", deep}};
    // An array fits none of the five keys, so every field stays at its default and the decoder
    // never looks inside the nesting.
    EXPECT_EQ(decodeWatchContext(context), WatchContext{});
}
