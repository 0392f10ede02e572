/*
 * Draws the fishing trip's Live Activity on the lock screen and in the Dynamic Island from its
 * content state. body's two closures pass only the state on, so no layout reads the trip id, the
 * stale flag or nextWindowPeakTs. Both layouts share the start timer, the distance threshold and
 * the one-decimal kilometre text. The score shows through ScorePuck in the larger slots and as
 * bare text in the compact and minimal ones.
 */
#include "widget-extension/live-activities/FishingSessionLiveActivity.h"

#include <charconv>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/ui/TimerText.h"
#include "widget-extension/score-rules/ScoreRules.h"
#include "widget-extension/widget/score-puck/ScorePuck.h"

namespace {

using UI::Font;
using Weight = UI::Font::Weight;
using Position = WidgetKit::DynamicIslandExpandedRegionPosition;
using State = FishingSessionAttributes::ContentState;

UI::View startTimer(const State& state) {
    return UI::dateText(Foundation::Date::fromEpochMilliseconds(state.startedAt), UI::DateStyle::timer);
}

// Strictly above 0.05 km: anything less would read 0.0 or 0.1 km for a trip that has not moved.
bool showsDistance(const State& state) {
    // A negative distance also falls below the threshold, so -3 shows nothing.
    return state.distanceKm > 0.05;
}

// "%.1f" with "." whatever the locale: correctly rounded from the exact binary value.
std::string kilometres(double distanceKm) {
    // In fixed notation the largest doubles need over 300 digits before the point, which the
    // 400-byte buffer holds. The string ends at the returned ptr because to_chars writes no
    // terminator.
    char buffer[400];
    // As the tests show, 9.95 is held just below 9.95 and prints 9.9, while 0.0500001 passes the
    // threshold and prints 0.1.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, distanceKm, std::chars_format::fixed, 1);
    return std::string(buffer, result.ptr);
}

// The score in the compact and minimal presentations; a fishing rod stands in for an absent score.
UI::View compactScoreText(const State& state, double size) {
    // The tests expect 87.5 to read 88 and -0.4 to read 0. The colour comes from scoreColor of the
    // same unrounded optional, so it can differ from what the rounded text suggests.
    return UI::Text::verbatim(state.score ? scoreText(state.score) : "\U0001F3A3")
        .font(Font::system(size, Weight::black, Font::Design::rounded))
        .foregroundColor(scoreColor(state.score));
}

UI::View lockScreen(const State& state) {
    // ScorePuck at 46 leads the row, then the spot name and a timer row, and a fish icon closes
    // it. Here the distance reads "· 12.3 km" with the dot, but in the island it reads plain "12.3
    // km".
    return UI::HStack(
               UI::VerticalAlignment::center, 12,
               {
                   ScorePuck{state.score, 46, 4},
                   UI::VStack(
                       UI::HorizontalAlignment::leading, 2,
                       {
                           UI::Text::verbatim(state.spotName)
                               .font(Font::system(15, Weight::bold))
                               .lineLimit(1),
                           UI::HStack(
                               UI::VerticalAlignment::center, 6,
                               {
                                   startTimer(state)
                                       .font(Font::system(12, Weight::medium).withMonospacedDigit())
                                       .foregroundColor(UI::Color::secondary()),
                                   showsDistance(state)
                                       ? UI::Text::verbatim("· " + kilometres(state.distanceKm) + " km")
                                             .font(Font::system(12))
                                             .foregroundColor(UI::Color::secondary())
                                       : UI::View(),
                               }),
                       }),
                   UI::Spacer(),
                   UI::Image::systemName("fish").font(Font::system(20)).foregroundColor(UI::Color::cyan()),
               })
        .padding(12)
        .modifier(WidgetKit::activityBackgroundTint(brandNavy()))
        .modifier(WidgetKit::activitySystemActionForegroundColor(UI::Color::cyan()));
}

WidgetKit::DynamicIsland dynamicIsland(const State& state) {
    // The trailing region stacks the distance under the timer. The three arguments after the
    // regions fill compact leading (score at 13), compact trailing (fish) and minimal (score at
    // 12).
    return WidgetKit::DynamicIsland(
               {
                   {Position::leading, 0,
                    UI::View(ScorePuck{state.score, 44, 4}).padding(UI::EdgeSet::leading, 4)},
                   {Position::trailing, 0,
                    UI::VStack(
                        UI::HorizontalAlignment::trailing, 2,
                        {
                            startTimer(state).font(Font::system(14, Weight::semibold).withMonospacedDigit()),
                            showsDistance(state) ? UI::Text::verbatim(kilometres(state.distanceKm) + " km")
                                                       .font(Font::system(12))
                                                       .foregroundColor(UI::Color::secondary())
                                                 : UI::View(),
                        })
                        .padding(UI::EdgeSet::trailing, 4)},
                   {Position::bottom, 0,
                    UI::Text::verbatim(state.spotName).font(Font::system(13, Weight::medium)).lineLimit(1)},
               },
               compactScoreText(state, 13), UI::Image::systemName("fish").foregroundColor(UI::Color::cyan()),
               compactScoreText(state, 12))
        .widgetURL(Foundation::URL::parse("brookwise://"));
}

}  // namespace

WidgetKit::ActivityConfiguration<FishingSessionAttributes> FishingSessionLiveActivity::body() const {
    using Context = WidgetKit::ActivityViewContext<FishingSessionAttributes>;
    return {[](const Context& context) { return lockScreen(context.state); },
            [](const Context& context) { return dynamicIsland(context.state); }};
}
