/*
 * Checks the fishing trip's Live Activity against golden dumps, then pins the rules behind them:
 * the distance threshold and its one-decimal text, the compact score text and its colour, and that
 * fields no view reads change nothing. Tests that render build a FixedClock first, so the timer
 * texts stay fixed.
 */
#include <gtest/gtest.h>

#include "platform/widgetkit/ActivityConfiguration.h"
#include "widget-extension/live-activities/ActivityTestSupport.h"
#include "widget-extension/live-activities/FishingSessionLiveActivity.h"
#include "widget-extension/score-rules/ScoreRules.h"

namespace {

using Context = WidgetKit::ActivityViewContext<FishingSessionAttributes>;
using activity_test::dumpPresentations;
using activity_test::expectGolden;

// Started an hour before the test clock.
Context trip(std::optional<double> score, double distanceKm) {
    // startedAt is 3 600 000 ms before the test clock and nextWindowPeakTs the same amount after
    // it; the trailing false is the stale flag.
    return {{"t-1"}, {score, "Florida Keys", 1'750'003'600'000, distanceKm, 1'749'996'400'000}, false};
}

std::vector<std::string> verbatims(const UI::Node& root) {
    std::vector<std::string> out;
    for (auto* node : UI::findNodes(root, "Text"))
        if (auto text = node->attribute("verbatim")) out.push_back(std::get<std::string>(*text));
    return out;
}

TEST(FishingSessionLiveActivityTest, PresentationsMatchTheirGoldenDumps) {
    activity_test::FixedClock clock;
    auto configuration = FishingSessionLiveActivity().body();
    expectGolden("fishing-score-distance", dumpPresentations(configuration, trip(87.5, 12.34)));
    // 0.05 sits exactly on the threshold, so this dump also shows no distance.
    expectGolden("fishing-no-score", dumpPresentations(configuration, trip(std::nullopt, 0.05)));
}

TEST(FishingSessionLiveActivityTest, DistanceShowsOnlyAboveFiftyMetresWithOneDecimal) {
    activity_test::FixedClock clock;
    auto configuration = FishingSessionLiveActivity().body();
    struct Case {
        double km;
        const char* shown;  // "" when no distance shows
    } cases[] = {{0.05, ""}, {0.0500001, "0.1"}, {12.34, "12.3"}, {-3, ""},
                 {0, ""},    {0.25, "0.2"},      {9.95, "9.9"},   {1234567.89, "1234567.9"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.km);
        auto context = trip(81, c.km);
        auto lock = verbatims(configuration.lockScreen(context).build());
        auto trailing =
            verbatims(configuration.dynamicIsland(context).expandedRegions().at(1).content.build());
        // An empty shown string marks the no-distance cases, detected by testing its first
        // character.
        if (*c.shown) {
            EXPECT_EQ(lock.back(), std::string("· ") + c.shown + " km");
            EXPECT_EQ(trailing, std::vector<std::string>{std::string(c.shown) + " km"});
        } else {
            // With score 81, the lock screen's verbatim texts are the puck's 81 and the spot name.
            EXPECT_EQ(lock, (std::vector<std::string>{"81", "Florida Keys"}));  // nothing after the timer
            EXPECT_TRUE(trailing.empty());
        }
    }
}

TEST(FishingSessionLiveActivityTest, CompactScoreIsTheRoundedScoreOrAFishingRod) {
    activity_test::FixedClock clock;
    auto configuration = FishingSessionLiveActivity().body();
    struct Case {
        std::optional<double> score;
        const char* text;
    } cases[] = {{87.5, "88"}, {std::nullopt, "\U0001F3A3"}, {89.6, "90"}, {-0.4, "0"}};
    for (auto& c : cases) {
        auto island = configuration.dynamicIsland(trip(c.score, 1));
        // Each score is checked in both compact leading at 13 and minimal at 12, the two slots
        // that compactScoreText fills.
        for (auto [view, size] :
             {std::pair{island.compactLeading(), 13.0}, std::pair{island.minimal(), 12.0}}) {
            UI::Node node = view.build();
            EXPECT_EQ(std::get<std::string>(*node.attribute("verbatim")), c.text);
            EXPECT_EQ(std::get<UI::Font>(*node.modifier("font")->attribute("")),
                      UI::Font::system(size, UI::Font::Weight::black, UI::Font::Design::rounded));
            // Coloured from the unrounded score: 89.6 reads 90 but stays orange.
            EXPECT_EQ(std::get<UI::Color>(*node.modifier("foregroundColor")->attribute("")),
                      scoreColor(c.score));
        }
    }
}

// The trip's id, its next window peak and the stale flag are read by no view; only the island links.
TEST(FishingSessionLiveActivityTest, UnreadFieldsChangeNothing) {
    activity_test::FixedClock clock;
    auto configuration = FishingSessionLiveActivity().body();
    auto context = trip(81, 2);
    auto other = context;
    other.attributes.tripId = "t-2";
    other.state.nextWindowPeakTs = std::nullopt;
    other.isStale = true;
    EXPECT_EQ(dumpPresentations(configuration, other), dumpPresentations(configuration, context));

    EXPECT_EQ(configuration.dynamicIsland(context).url(), "brookwise://");
    EXPECT_EQ(WidgetKit::widgetURLOf(configuration.lockScreen(context).build()), std::nullopt);
}

}  // namespace
