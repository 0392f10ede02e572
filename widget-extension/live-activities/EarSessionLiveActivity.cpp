/*
 * Draws the listening session's Live Activity for the lock screen and the Dynamic Island from its
 * content state alone. body gives the platform two closures. Each takes the view context and
 * passes only its state to lockScreen or dynamicIsland, so the session id and the stale flag never
 * reach a view. Both layouts share the start timer, the empty-event rule and EarActivityGauge,
 * which is drawn at 34 on the lock screen and at 16 in the compact island.
 */
#include "widget-extension/live-activities/EarSessionLiveActivity.h"

#include "platform/foundation/Date.h"
#include "platform/ui/TimerText.h"
#include "widget-extension/score-rules/ScoreRules.h"

namespace {

using UI::Font;
using Weight = UI::Font::Weight;
using Position = WidgetKit::DynamicIslandExpandedRegionPosition;
using State = EarSessionAttributes::ContentState;

// Shows the time elapsed since startedAt, read as epoch milliseconds; the test's 245 000 ms gap
// reads 4:05.
UI::View startTimer(const State& state) {
    return UI::dateText(Foundation::Date::fromEpochMilliseconds(state.startedAt), UI::DateStyle::timer);
}

// Any character counts, a lone space too.
bool showsEvent(const State& state) {
    return !state.lastEvent.empty();
}

// The compact leading and minimal island slots both use this plain cyan ear, which has no font
// size, unlike the expanded one.
UI::View earSymbol() {
    return UI::Image::systemName("ear").foregroundColor(UI::Color::cyan());
}

UI::View lockScreen(const State& state) {
    // Lays out the icon, a text column and the gauge, which the Spacer pushes to the trailing
    // edge. The event line goes through a localized "· %@" format, while the island shows the
    // event verbatim. With an empty event the slot is an empty view, and the row keeps only the
    // timer.
    return UI::HStack(
               UI::VerticalAlignment::center, 12,
               {
                   UI::Image::systemName("ear").font(Font::system(22)).foregroundColor(UI::Color::cyan()),
                   UI::VStack(
                       UI::HorizontalAlignment::leading, 2,
                       {
                           UI::Text::verbatim(state.statusText)
                               .font(Font::system(15, Weight::bold))
                               .lineLimit(1),
                           UI::HStack(UI::VerticalAlignment::center, 6,
                                      {
                                          startTimer(state)
                                              .font(Font::system(12, Weight::medium).withMonospacedDigit())
                                              .foregroundColor(UI::Color::secondary()),
                                          showsEvent(state) ? UI::Text(Foundation::LocalizedStringResource(
                                                                           "· %@", {state.lastEvent}))
                                                                  .font(Font::system(12))
                                                                  .foregroundColor(UI::Color::secondary())
                                                                  .lineLimit(1)
                                                            : UI::View(),
                                      }),
                       }),
                   UI::Spacer(),
                   EarActivityGauge{state.activity, 34},
               })
        .padding(12)
        .modifier(WidgetKit::activityBackgroundTint(brandNavy()))
        .modifier(WidgetKit::activitySystemActionForegroundColor(UI::Color::cyan()));
}

WidgetKit::DynamicIsland dynamicIsland(const State& state) {
    // The expanded regions are leading, trailing and bottom, in that order, and the test reads
    // them back by index. The three arguments after them fill compact leading, compact trailing
    // and minimal.
    return WidgetKit::DynamicIsland(
               {
                   {Position::leading, 0,
                    UI::Image::systemName("ear")
                        .font(Font::system(22))
                        .foregroundColor(UI::Color::cyan())
                        .padding(UI::EdgeSet::leading, 4)},
                   {Position::trailing, 0,
                    startTimer(state)
                        .font(Font::system(14, Weight::semibold).withMonospacedDigit())
                        .padding(UI::EdgeSet::trailing, 4)},
                   {Position::bottom, 0,
                    UI::VStack(UI::HorizontalAlignment::center, 2,
                               {
                                   UI::Text::verbatim(state.statusText)
                                       .font(Font::system(13, Weight::medium))
                                       .lineLimit(1),
                                   showsEvent(state) ? UI::Text::verbatim(state.lastEvent)
                                                           .font(Font::system(12))
                                                           .foregroundColor(UI::Color::secondary())
                                                           .lineLimit(1)
                                                     : UI::View(),
                               })},
               },
               earSymbol(), EarActivityGauge{state.activity, 16}, earSymbol())
        .widgetURL(Foundation::URL::parse("brookwise://ear-live"));
}

}  // namespace

UI::View EarActivityGauge::body() const {
    // A floor keeps a visible mark at 12 o'clock for an idle session; above 1 the ring is simply full.
    double fill = value > 0.02 ? value : 0.02;
    // A faint full track sits under a round-capped arc trimmed from 0 to fill, and the -90°
    // rotation turns the arc's start to the top. The floor applies at and below 0.02: 0, -3 and
    // 0.02 all draw 0.02, while 0.0201 draws as it is.
    return UI::ZStack(UI::Alignment::center,
                      {
                          UI::Circle().stroke(UI::Color::cyan().withOpacity(0.2), UI::StrokeStyle{4}),
                          UI::Circle()
                              .trim(0, fill)
                              .stroke(UI::Color::cyan(), UI::StrokeStyle{4, UI::LineCap::round})
                              .rotationEffect(UI::Angle::fromDegrees(-90)),
                      })
        .frame(size, size);
}

WidgetKit::ActivityConfiguration<EarSessionAttributes> EarSessionLiveActivity::body() const {
    using Context = WidgetKit::ActivityViewContext<EarSessionAttributes>;
    // Neither closure captures anything, so each presentation is rebuilt purely from the context
    // it is given.
    return {[](const Context& context) { return lockScreen(context.state); },
            [](const Context& context) { return dynamicIsland(context.state); }};
}
