/*
 * Tests the golden window's Live Activity: its presentations against stored dumps, the countdown
 * target chosen by the open flag, the score puck and the fixed compact symbol and link. Each test
 * installs an activity_test::FixedClock so that "now" is kNow, and builds every window as an
 * offset from it. The `window` helper packs the spot, the times, the score and the open flag into
 * one view context, and `attributeText` reads string attributes off built nodes.
 */
#include <gtest/gtest.h>

#include "platform/widgetkit/ActivityConfiguration.h"
#include "widget-extension/live-activities/ActivityTestSupport.h"
#include "widget-extension/live-activities/GoldenWindowLiveActivity.h"

namespace {

using Context = WidgetKit::ActivityViewContext<GoldenWindowAttributes>;
using activity_test::dumpPresentations;
using activity_test::expectGolden;
using activity_test::kNow;

// The content state's timestamps are epoch milliseconds while kNow is in seconds, so offsets are
// built in milliseconds and kNowMs scales kNow by 1000.
constexpr double kMinute = 60'000;  // in epoch milliseconds
constexpr double kNowMs = kNow * 1000;

// The open flag fills the context's stale slot, which is what the countdown reads to pick its
// target.
Context window(double startTs, double endTs, double score, bool isOpen) {
    return {{"arm-1"}, {"Florida Keys", startTs, endTs, score}, isOpen};
}

// Expects the attribute to exist and to hold a string; std::get throws if it holds another type.
std::string attributeText(const UI::Node& node, const char* name) {
    return std::get<std::string>(*node.attribute(name));
}

// One window opens 30 minutes from now with score 81; the other opened 15 minutes ago, with score
// 0 and the open flag set.
TEST(GoldenWindowLiveActivityTest, PresentationsMatchTheirGoldenDumps) {
    activity_test::FixedClock clock;
    auto configuration = GoldenWindowLiveActivity().body();
    expectGolden("golden-ahead", dumpPresentations(configuration, window(kNowMs + 30 * kMinute,
                                                                         kNowMs + 90 * kMinute, 81, false)));
    expectGolden("golden-open", dumpPresentations(configuration, window(kNowMs - 15 * kMinute,
                                                                        kNowMs + 45 * kMinute, 0, true)));
}

// The stale flag alone picks the target; a target already passed gives an empty interval, never a count-up.
TEST(GoldenWindowLiveActivityTest, CountdownRunsToTheTargetTheOpenFlagPicks) {
    // Each case gives the window, the flag, the expected interval end and the text drawn. For
    // example, a closed window starting 30 minutes ahead counts to its start, "30:00"; an open one
    // ending 150 minutes ahead counts to its end, "2:30:00", even though its start is still ahead.
    activity_test::FixedClock clock;
    struct Case {
        double startTs, endTs;
        bool isOpen;
        const char* end;
        const char* shown;
    } cases[] = {
        {kNowMs + 30 * kMinute, kNowMs + 90 * kMinute, false, "2025-06-15T15:36:40Z", "30:00"},
        {kNowMs - 5 * kMinute, kNowMs + 90 * kMinute, false, "2025-06-15T15:06:40Z", "0:00"},
        {kNowMs - 5 * kMinute, kNowMs + 45 * kMinute, true, "2025-06-15T15:51:40Z", "45:00"},
        {kNowMs - 90 * kMinute, kNowMs - 30 * kMinute, true, "2025-06-15T15:06:40Z", "0:00"},
        {kNowMs + 30 * kMinute, kNowMs + 150 * kMinute, true, "2025-06-15T17:36:40Z",
         "2:30:00"},  // opened early
        {kNowMs + 90 * kMinute, kNowMs + 30 * kMinute, false, "2025-06-15T16:36:40Z", "1:30:00"},  // no check
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.shown);
        UI::Node countdown =
            windowCountdown(window(c.startTs, c.endTs, 50, c.isOpen).state, c.isOpen).build();
        // The interval always starts at the clock's now. A target already passed moves the end
        // back to now rather than before it, which is why those cases show "0:00".
        EXPECT_EQ(attributeText(countdown, "timerIntervalStart"), "2025-06-15T15:06:40Z");
        EXPECT_EQ(attributeText(countdown, "timerIntervalEnd"), c.end);
        EXPECT_EQ(attributeText(countdown, "text"), c.shown);
        EXPECT_EQ(std::get<bool>(*countdown.attribute("countsDown")), true);
        EXPECT_EQ(std::get<bool>(*countdown.attribute("showsHours")), true);
        EXPECT_NE(countdown.modifier("monospacedDigit"), nullptr);
    }

    // Drawn again later, the countdown starts from that moment.
    auto ahead = window(kNowMs + 30 * kMinute, kNowMs + 90 * kMinute, 50, false);
    // The clock advances in seconds. Ten minutes later, the same window 30 minutes ahead is drawn
    // with 20 minutes left.
    clock.clock->advance(10 * 60);
    EXPECT_EQ(attributeText(windowCountdown(ahead.state, false).build(), "text"), "20:00");
}

// Tries negative, zero, small and high scores, each with the window open and closed, so that both
// the puck and the fallback are seen.
TEST(GoldenWindowLiveActivityTest, PuckShowsOnlyForAPositiveScore) {
    activity_test::FixedClock clock;
    auto configuration = GoldenWindowLiveActivity().body();
    for (double score : {-5.0, 0.0, 0.1, 92.0}) {
        for (bool isOpen : {false, true}) {
            SCOPED_TRACE(testing::Message() << score << (isOpen ? " open" : ""));
            auto context = window(kNowMs + 30 * kMinute, kNowMs + 90 * kMinute, score, isOpen);
            UI::Node lock = configuration.lockScreen(context).build();
            UI::Node leading = configuration.dynamicIsland(context).expandedRegions().at(0).content.build();
            // The puck depends only on the score being above zero: 0.1 gets one, while 0 and -5 do
            // not.
            bool puck = score > 0;
            // With a puck the lock screen gains a fifth child, and its last child is the puck's
            // ZStack instead of a VStack.
            EXPECT_EQ(lock.children.size(), puck ? 5u : 4u);
            EXPECT_EQ(lock.children.back().kind, puck ? "ZStack" : "VStack");
            EXPECT_EQ(leading.kind, puck ? "ZStack" : "Image");
            if (!puck) {
                EXPECT_EQ(attributeText(leading, "systemName"), "sparkles");
            }
            EXPECT_EQ(leading.modifiers.back(),
                      (UI::Modifier{"padding", {{"leading", 4.0}}, {}}));  // either one, padded alike
        }
    }
}

// Runs with the window both closed and open, to show that neither the symbol nor the link follows
// the flag.
TEST(GoldenWindowLiveActivityTest, CompactSymbolAndLinkDoNotDependOnTheWindow) {
    activity_test::FixedClock clock;
    auto configuration = GoldenWindowLiveActivity().body();
    for (bool isOpen : {false, true}) {
        auto context = window(kNowMs + 30 * kMinute, kNowMs + 90 * kMinute, 70, isOpen);
        auto island = configuration.dynamicIsland(context);
        UI::Node leading = island.compactLeading().build();
        EXPECT_EQ(attributeText(leading, "systemName"), "sparkles");
        EXPECT_EQ(island.minimal().build(), leading);
        EXPECT_EQ(island.url(), "brookwise://");
        // The app link belongs to the Dynamic Island only; the lock-screen view carries no widget
        // URL.
        EXPECT_EQ(WidgetKit::widgetURLOf(configuration.lockScreen(context).build()), std::nullopt);
    }
}

}  // namespace
