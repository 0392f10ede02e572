/*
 * Draws the watch's main screen from the state held by the session delegate found in the
 * environment. body chooses the verdict screen once the delegate has data and the invitation
 * before that. It wraps either one in a vertical scroll view that can present the wade-mode sheet.
 * The verdict screen stacks a score ring and the zone title, then adds a bite-window countdown,
 * the relative update time and the trip controls only when the session holds each of them. Both
 * trip controls send a small dictionary to the phone through the delegate, and minutesUntil
 * formats the countdown text.
 */
#include "watch-app/screens/ContentView.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/Presentation.h"
#include "platform/ui/RelativeDateText.h"
#include "platform/ui/ScreenViews.h"
#include "watch-app/wade-mode/WadeModeView.h"
#include "widget-extension/score-rules/ScoreRules.h"

using namespace UI;
using Foundation::Date;

namespace {

// The system font at a size, in its default weight and design.
Font systemFont(double size) {
    Font font;
    font.size = size;
    return font;
}

// Returns the verdict screen's rows in display order; the tests read rows by position, so
// inserting or reordering a row shifts their indices.
std::vector<View> dataScreen(const std::shared_ptr<WatchSessionDelegate>& session) {
    const auto& score = session->score();
    // The ring's stroke and the number share this one colour, worked out from the unrounded score,
    // so 29.6 is written "30" but coloured as 29.6.
    Color color = scoreColor(score);
    std::vector<View> children{
        ZStack(Alignment::center, {Circle().stroke(color, 5).frame(74, 74),
                                   Text::verbatim(scoreText(score))
                                       .font(Font::system(30, Font::Weight::black, Font::Design::rounded))
                                       .foregroundColor(color)})
            .padding(EdgeSet::top, 2),
        Text::verbatim(session->zoneName().empty() ? "Brookwise" : session->zoneName())
            .font(Font::headline())
            .lineLimit(1)
            .minimumScaleFactor(0.7),
    };

    // Worked out when drawn: nothing redraws the screen as the peak comes closer.
    if (const auto& window = session->nextWindow()) {
        auto peak = Date::fromEpochMilliseconds(window->peakTs);
        // A peak at or before now adds no row, so a passed window never shows a countdown; a peak
        // 30 s ahead still shows "Bite in 0m".
        if (peak > Date::now()) {
            children.push_back(
                Label(Text(Foundation::LocalizedStringResource("Bite in %@", {minutesUntil(peak)})), "clock")
                    .font(Font::footnote())
                    .foregroundColor(Color::cyan()));
        }
    }
    if (const auto& updatedAt = session->updatedAt()) {
        children.push_back(
            RelativeDateText(*updatedAt).font(systemFont(11)).foregroundColor(Color::secondary()));
    }

    // The trip controls exist only while the session reports an active trip, so taps and presses
    // on them miss before a trip and after it ends.
    if (session->activeTrip()) {
        children.push_back(Divider().padding(EdgeSet::vertical, 2));
        children.push_back(tint(Button(Label(Text("End trip"), "stop.circle"),
                                       [session] {
                                           // The tests show this arriving as a message while the
                                           // phone is reachable and as user info once it is not.
                                           session->sendToPhone({{"type", "END_TRIP"}});
                                       }),
                                Color::orange()));
        View sos = Text("SOS")
                       .font(Font::system(15, Font::Weight::black))
                       .foregroundColor(Color::white_())
                       .frame(FlexibleFrame{.maxWidth = std::numeric_limits<double>::infinity()})
                       .padding(EdgeSet::vertical, 8);
        // The capsule is added after the padding, so it fills the padded area and not just the
        // text.
        sos = background(sos, Capsule(RoundedCornerStyle::continuous).fill(Color::red_()));
        // Fires only for a press held at least 1.5 s that slides no more than 10 points.
        children.push_back(onLongPressGesture(sos, 1.5, 10, [session] {
            session->sendToPhone({{"type", "SOS_REQUESTED"}});
        }));
        children.push_back(Text("hold for SOS").font(systemFont(10)).foregroundColor(Color::secondary()));
    }
    return children;
}

std::vector<View> invitation() {
    return {
        Image::systemName("fish")
            .font(systemFont(34))
            .foregroundColor(Color::cyan())
            .padding(EdgeSet::top, 16),
        Text("Brookwise").font(Font::headline()),
        Text("Open the app on your iPhone to sync today's verdict.")
            .font(Font::footnote())
            .foregroundColor(Color::secondary())
            .multilineTextAlignment(HorizontalAlignment::center),
    };
}

}  // namespace

View ContentView::body(const EnvironmentValues& environment) const {
    auto current = session.wrappedValue(environment);
    View stack =
        VStack(HorizontalAlignment::center, 8, current->hasData() ? dataScreen(current) : invitation())
            .padding(EdgeSet::horizontal, 6);
    return sheet(ScrollView(Axis::vertical, true, stack), showWadeMode.projectedValue(),
                 [] { return View(WadeModeView{}); });
}

std::string minutesUntil(Date date) {
    // Seconds become minutes cut toward zero: 3599 s gives 59.98, so 59, and -600 s gives -10,
    // which the checks below turn into zero.
    double minutes = std::trunc(date.timeIntervalSince(Date::now()) / 60);
    std::int64_t count = 0;
    // This is 2^63 as a double; converting anything at or above it to int64 would overflow, so it
    // saturates instead. Infinity also lands here, while NaN fails both tests and stays zero.
    if (minutes >= 9223372036854775808.0) {
        count = std::numeric_limits<std::int64_t>::max();
    } else if (minutes > 0) {  // a passed date, and a date that is not a number, give zero
        count = static_cast<std::int64_t>(minutes);
    }
    if (count < 60) return std::to_string(count) + "m";
    // For example, 125 minutes gives "2h 5m", and 60 gives "1h 0m".
    return std::to_string(count / 60) + "h " + std::to_string(count % 60) + "m";
}
