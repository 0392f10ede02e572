/*
 * Draws the golden-window countdown on the lock screen and in the Dynamic Island, switching
 * between a before-the-window layout and an open-window layout. body reads the context's stale
 * flag as isOpen and passes it with the state to both builders, which pick their icon, labels and
 * countdown target from it. windowCountdown and goldenColor serve both layouts and have external
 * linkage, unlike the helpers in the anonymous namespace. A tap on the island opens the app.
 */
#include "widget-extension/live-activities/GoldenWindowLiveActivity.h"

#include "platform/foundation/Date.h"
#include "platform/ui/TimerText.h"
#include "widget-extension/score-rules/ScoreRules.h"
#include "widget-extension/widget/score-puck/ScorePuck.h"

namespace {

using UI::Font;
using Weight = UI::Font::Weight;
using Position = WidgetKit::DynamicIslandExpandedRegionPosition;
using State = GoldenWindowAttributes::ContentState;
using Foundation::LocalizedStringResource;

// Fills both the compact leading and the minimal island slots.
UI::View sparkles() {
    return UI::Image::systemName("sparkles").foregroundColor(goldenColor());
}

UI::View lockScreen(const State& state, bool isOpen) {
    // Before the window opens, the clock-badge icon, "Golden window" and "to first cast" show;
    // once it is open, sparkles, the OPEN title and "left" show instead. The countdown is capped
    // at a maxWidth of 84 and aligned to the trailing edge. The puck appears only for a score
    // above 0, so with a score of 0 or less the row ends at the countdown column.
    return UI::HStack(UI::VerticalAlignment::center, 12,
                      {
                          UI::Image::systemName(isOpen ? "sparkles" : "clock.badge")
                              .font(Font::system(24))
                              .foregroundColor(goldenColor()),
                          UI::VStack(UI::HorizontalAlignment::leading, 2,
                                     {
                                         UI::Text(LocalizedStringResource(isOpen ? "Golden window is OPEN"
                                                                                 : "Golden window"))
                                             .font(Font::system(12, Weight::semibold))
                                             .foregroundColor(goldenColor()),
                                         UI::Text::verbatim(state.spotName)
                                             .font(Font::system(15, Weight::bold))
                                             .lineLimit(1),
                                     }),
                          UI::Spacer(),
                          UI::VStack(UI::HorizontalAlignment::trailing, 2,
                                     {
                                         windowCountdown(state, isOpen)
                                             .font(Font::system(20, Weight::black, Font::Design::rounded))
                                             .foregroundColor(goldenColor())
                                             .frame(UI::FlexibleFrame{.maxWidth = 84,
                                                                      .alignment = UI::Alignment::trailing}),
                                         UI::Text(LocalizedStringResource(isOpen ? "left" : "to first cast"))
                                             .font(Font::system(10))
                                             .foregroundColor(UI::Color::secondary()),
                                     }),
                          state.score > 0 ? UI::View(ScorePuck{state.score, 42, 4}) : UI::View(),
                      })
        .padding(12)
        .modifier(WidgetKit::activityBackgroundTint(brandNavy()))
        .modifier(WidgetKit::activitySystemActionForegroundColor(goldenColor()));
}

WidgetKit::DynamicIsland dynamicIsland(const State& state, bool isOpen) {
    // Without a positive score, the leading region falls back to a sparkles icon at 24, so it is
    // never empty.
    UI::View leading =
        state.score > 0
            ? UI::View(ScorePuck{state.score, 44, 4})
            : UI::Image::systemName("sparkles").font(Font::system(24)).foregroundColor(goldenColor());
    // The countdown appears with a different cap in each place: 76 in the expanded trailing region
    // and 44, centred, in compact trailing. The bottom line formats the spot name into a localized
    // sentence.
    return WidgetKit::DynamicIsland(
               {
                   {Position::leading, 0, leading.padding(UI::EdgeSet::leading, 4)},
                   {Position::trailing, 0,
                    windowCountdown(state, isOpen)
                        .font(Font::system(18, Weight::black, Font::Design::rounded))
                        .foregroundColor(goldenColor())
                        .frame(UI::FlexibleFrame{.maxWidth = 76, .alignment = UI::Alignment::trailing})
                        .padding(UI::EdgeSet::trailing, 4)},
                   {Position::bottom, 0,
                    UI::Text(
                        LocalizedStringResource(isOpen ? "Golden window open at %@" : "Golden window at %@",
                                                {state.spotName}))
                        .font(Font::system(13, Weight::medium))
                        .lineLimit(1)},
               },
               sparkles(),
               windowCountdown(state, isOpen)
                   .font(Font::system(12, Weight::bold, Font::Design::rounded))
                   .foregroundColor(goldenColor())
                   .frame(UI::FlexibleFrame{.maxWidth = 44, .alignment = UI::Alignment::center}),
               sparkles())
        .widgetURL(Foundation::URL::parse("brookwise://"));
}

}  // namespace

const UI::Color& goldenColor() {
    // As a function-local static, the colour is built on the first call, and every later call
    // returns the same object by reference.
    static const UI::Color golden = UI::Color::sRGB(0.98, 0.8, 0.082);
    return golden;
}

UI::View windowCountdown(const State& state, bool isOpen) {
    // Only the stale flag says whether the window is open; the clock is never compared with the window.
    Foundation::Date start = Foundation::Date::now();
    // Before the window opens, the countdown runs to windowStartTs; once it is open, it runs to
    // windowEndTs.
    Foundation::Date target =
        Foundation::Date::fromEpochMilliseconds(isOpen ? state.windowEndTs : state.windowStartTs);
    // The interval always runs from now to a target no earlier than now. A window start or end
    // already past gives an end equal to the start, a zero-length interval rather than a reversed
    // one.
    Foundation::Date end = target > start ? target : start;
    return UI::timerIntervalText(start, end, true, true).modifier(UI::monospacedDigit());
}

WidgetKit::ActivityConfiguration<GoldenWindowAttributes> GoldenWindowLiveActivity::body() const {
    using Context = WidgetKit::ActivityViewContext<GoldenWindowAttributes>;
    return {[](const Context& context) { return lockScreen(context.state, context.isStale); },
            [](const Context& context) { return dynamicIsland(context.state, context.isStale); }};
}
