/*
 * Checks the listening session's Live Activity against golden dumps, then pins its rules one by
 * one: when the event line shows, how the gauge fill is floored, and that the stale flag and
 * session id leave the output unchanged. Tests that render a timer build a FixedClock first, so
 * the elapsed text is the same on every run.
 */
#include <gtest/gtest.h>

#include "platform/widgetkit/ActivityConfiguration.h"
#include "widget-extension/live-activities/ActivityTestSupport.h"
#include "widget-extension/live-activities/EarSessionLiveActivity.h"

namespace {

using Context = WidgetKit::ActivityViewContext<EarSessionAttributes>;
using activity_test::dumpPresentations;
using activity_test::expectGolden;

// Started 4 min 5 s before the test clock.
Context listening(std::string lastEvent, double activity = 0.62) {
    // The 245 000 ms between startedAt and the test clock is the 4:05 that the timer texts read;
    // the trailing false is the stale flag.
    return {{"s-1"}, {"Listening for bites", std::move(lastEvent), activity, 1'749'999'755'000}, false};
}

std::vector<std::string> texts(const UI::Node& root) {
    std::vector<std::string> out;
    for (auto* node : UI::findNodes(root, "Text")) {
        // Prefers the verbatim attribute and falls back to the localized text, so the lock
        // screen's formatted event line and the island's verbatim one can be compared alike.
        auto text = node->attribute("verbatim") ? node->attribute("verbatim") : node->attribute("text");
        out.push_back(std::get<std::string>(*text));
    }
    return out;
}

TEST(EarSessionLiveActivityTest, PresentationsMatchTheirGoldenDumps) {
    activity_test::FixedClock clock;
    auto configuration = EarSessionLiveActivity().body();
    expectGolden("ear-event", dumpPresentations(configuration, listening("Splash near the dock")));
    // This second dump covers the empty event and the gauge floor at once, since activity 0 draws
    // the 0.02 mark.
    expectGolden("ear-no-event", dumpPresentations(configuration, listening("", 0)));
}

// Any character shows the event line; only an empty text hides it.
TEST(EarSessionLiveActivityTest, EventLineShowsForAnyNonEmptyEvent) {
    activity_test::FixedClock clock;
    auto configuration = EarSessionLiveActivity().body();
    struct Case {
        const char* event;
        std::vector<std::string> lockScreen, expandedBottom;
    } cases[] = {
        {"", {"Listening for bites", "4:05"}, {"Listening for bites"}},
        {" ", {"Listening for bites", "4:05", "·  "}, {"Listening for bites", " "}},
        {"Strike!", {"Listening for bites", "4:05", "· Strike!"}, {"Listening for bites", "Strike!"}},
    };
    // A lone space reads "·  " on the lock screen, the format's own space plus the event's, and "
    // " in the island.
    for (auto& c : cases) {
        SCOPED_TRACE(c.event);
        auto context = listening(c.event);
        EXPECT_EQ(texts(configuration.lockScreen(context).build()), c.lockScreen);
        auto island = configuration.dynamicIsland(context);
        // Region 2 is the bottom region, the third one that dynamicIsland lists.
        EXPECT_EQ(texts(island.expandedRegions().at(2).content.build()), c.expandedBottom);
    }
}

TEST(EarSessionLiveActivityTest, GaugeFillHasAFloorButNoCeiling) {
    struct Case {
        double value, fill;
    } cases[] = {{0, 0.02}, {-3, 0.02}, {0.02, 0.02}, {0.0201, 0.0201}, {0.5, 0.5}, {1, 1}, {1.7, 1.7}};
    for (auto& c : cases) {
        for (double size : {34.0, 16.0}) {
            UI::Node gauge = UI::View(EarActivityGauge{c.value, size}).build();
            SCOPED_TRACE(UI::dumpText(gauge));
            ASSERT_EQ(gauge.children.size(), 2u);
            const UI::Node& track = gauge.children[0];
            const UI::Node& arc = gauge.children[1];
            // The track is never trimmed and keeps a butt cap, so only the arc's length follows
            // the value.
            EXPECT_EQ(std::get<double>(*track.attribute("trimTo")), 1);
            EXPECT_EQ(std::get<UI::Color>(*track.attribute("stroke")), UI::Color::cyan().withOpacity(0.2));
            EXPECT_EQ(std::get<UI::Keyword>(*track.attribute("lineCap")).name, "butt");
            EXPECT_EQ(std::get<double>(*arc.attribute("trimTo")), c.fill);
            EXPECT_EQ(std::get<UI::Keyword>(*arc.attribute("lineCap")).name, "round");
            EXPECT_EQ(std::get<double>(*arc.modifier("rotationEffect")->attribute("degrees")), -90);
            EXPECT_EQ(std::get<double>(*gauge.modifier("frame")->attribute("width")), size);
        }
    }
}

TEST(EarSessionLiveActivityTest, OnlyTheIslandLinksAndStaleContentChangesNothing) {
    activity_test::FixedClock clock;
    auto configuration = EarSessionLiveActivity().body();
    auto fresh = listening("Strike!");
    auto stale = fresh;
    stale.isStale = true;
    stale.attributes.sessionId = "s-2";
    // A different session id and a set stale flag must give the same dump, because body passes
    // only the state to the views.
    EXPECT_EQ(dumpPresentations(configuration, stale), dumpPresentations(configuration, fresh));

    EXPECT_EQ(configuration.dynamicIsland(fresh).url(), "brookwise://ear-live");
    EXPECT_EQ(WidgetKit::widgetURLOf(configuration.lockScreen(fresh).build()), std::nullopt);
}

}  // namespace
