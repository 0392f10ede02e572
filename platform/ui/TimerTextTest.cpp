/*
 * Checks that timerFace drops fractions, shows hours only from an hour on and keeps every digit of
 * huge values, and that dateText and timerIntervalText work their text out from the clock each
 * time they are built. A ManualClock scoped to one test lets advance and set move what Date::now()
 * returns, so each expectation below follows from the clock's offset.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/foundation/Date.h"
#include "platform/ui/TimerText.h"

namespace {

using Foundation::Date;

// Builds the view again on each call, so the text reflects the clock at that moment.
std::string shownText(const UI::View& view) {
    UI::Node node = view.build();
    return std::get<std::string>(*node.attribute("text"));
}

// Traced: 3723 is 1 hour, 2 minutes and 3 seconds; 133261 is 37 hours and 61 seconds; 3.6e18 /
// 3600 gives 1e15 hours.
TEST(TimerTextTest, FaceHasHoursOnlyFromAnHourOnUnlessTheyAreOff) {
    struct Case {
        double seconds;
        bool showsHours;
        const char* face;
    } cases[] = {
        {0, true, "0:00"},
        {5, true, "0:05"},
        {59.999, true, "0:59"},
        {900, true, "15:00"},
        {3599, true, "59:59"},
        {3600, true, "1:00:00"},
        {3723, true, "1:02:03"},
        {133261, true, "37:01:01"},
        {5400, false, "90:00"},
        {-4, true, "0:00"},
        {std::numeric_limits<double>::quiet_NaN(), true, "0:00"},
        {std::numeric_limits<double>::infinity(), true, "0:00"},
        {3.6e18, true, "1000000000000000:00:00"},  // far off, still no overflow
    };
    for (auto& c : cases) EXPECT_EQ(UI::timerFace(c.seconds, c.showsHours), c.face) << c.seconds;
}

TEST(TimerTextTest, FaceOfAnAbsurdDateKeepsEveryDigit) {
    // 1e300 s is about 2.78e296 hours (297 digits) or 1.67e298 minutes (299 digits).
    for (bool showsHours : {true, false}) {
        std::string face = UI::timerFace(1e300, showsHours);
        std::size_t lead = face.find(':');
        // The first colon's index equals the count of leading digits, since the face starts with
        // them.
        EXPECT_EQ(lead, showsHours ? 297u : 299u) << face;
        EXPECT_EQ(face.substr(0, 4), showsHours ? "2777" : "1666") << face;
        EXPECT_EQ(face.size() - lead, showsHours ? 6u : 3u) << face;
    }
}

TEST(TimerTextTest, LiveTextsReadTheClockWhenBuilt) {
    auto clock = std::make_shared<Foundation::ManualClock>(1'750'000'000.0);
    Foundation::ScopedClock scoped(clock);
    Date now = Date::now();

    // A date style timer counts up from a past date, and down to a future one, reaching 0:00 on it.
    UI::View since = UI::dateText(now.addingTimeInterval(-3600), UI::DateStyle::timer);
    // 899.5 seconds ahead rounds up to 900, hence 15:00; after 65 seconds, 834.5 rounds up to 835,
    // which is 13:55.
    UI::View until = UI::dateText(now.addingTimeInterval(899.5), UI::DateStyle::timer);
    EXPECT_EQ(shownText(since), "1:00:00");
    EXPECT_EQ(shownText(until), "15:00");
    clock->advance(65);
    EXPECT_EQ(shownText(since), "1:01:05");
    EXPECT_EQ(shownText(until), "13:55");
    clock->advance(900);
    // Now 65.5 seconds past the date, so it counts up and drops the half: 1:05.
    EXPECT_EQ(shownText(until), "1:05");

    // An interval counts down from its length and stays at zero past its end; a reversed one is empty.
    clock->set(1'750'000'000.0);
    UI::View countdown = UI::timerIntervalText(now, now.addingTimeInterval(5400));
    UI::View noHours = UI::timerIntervalText(now, now.addingTimeInterval(5400), true, false);
    UI::View up = UI::timerIntervalText(now, now.addingTimeInterval(60), false);
    UI::View reversed = UI::timerIntervalText(now, now.addingTimeInterval(-60));
    EXPECT_EQ(shownText(countdown), "1:30:00");
    EXPECT_EQ(shownText(noHours), "90:00");
    EXPECT_EQ(shownText(up), "0:00");
    EXPECT_EQ(shownText(reversed), "0:00");
    // Elapsed time clamps to 0, so the countdown shows the full 5400 seconds.
    clock->advance(-30);  // before the interval: nothing has run yet
    EXPECT_EQ(shownText(countdown), "1:30:00");
    // At 90.25 seconds in, 5400 - 90.25 rounds up to 5310 (1:28:30); the up timer clamps to its
    // 60-second length.
    clock->advance(30 + 90.25);
    EXPECT_EQ(shownText(countdown), "1:28:30");
    EXPECT_EQ(shownText(up), "1:00");
    clock->advance(6000);
    EXPECT_EQ(shownText(countdown), "0:00");

    UI::Node node = countdown.modifier(UI::monospacedDigit()).build();
    EXPECT_EQ(
        UI::dumpText(node),
        "Text(timerIntervalStart: \"2025-06-15T15:06:40Z\", timerIntervalEnd: \"2025-06-15T16:36:40Z\", "
        "countsDown: true, showsHours: true, text: \"0:00\")\n"
        "  .monospacedDigit()\n");
}

}  // namespace
