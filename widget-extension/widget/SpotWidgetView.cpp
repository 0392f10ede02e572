/*
 * Builds the spot widget's view for one timeline entry, choosing a layout by the widget family
 * read from the environment. Small and medium show a score puck with the name and subtitle, while
 * the accessory families show a ring with the score or a line of score text. Entries without a
 * spot fall back to a prompt or a default name. Every layout is wrapped in one group that carries
 * the entry's deep link and the navy container background, so the whole widget is a single tap
 * target.
 */
#include "widget-extension/widget/SpotWidgetView.h"

#include <charconv>
#include <cstdint>

#include "platform/widgetkit/Widget.h"
#include "widget-extension/score-rules/ScoreRules.h"
#include "widget-extension/widget/score-puck/ScorePuck.h"

namespace {

using UI::Font;
using Weight = UI::Font::Weight;

// An entry without a spot name gets the prompt instead of the puck; its other fields are not read
// here.
UI::View smallLayout(const SpotTimelineEntry& entry) {
    if (!entry.spotName) {
        return UI::VStack(
            UI::HorizontalAlignment::center, 6,
            {
                UI::Image::systemName("fish").font(Font::system(30)).foregroundColor(UI::Color::cyan()),
                UI::Text(Foundation::LocalizedStringResource("Choose a spot"))
                    .font(Font::system(12, Weight::semibold))
                    .foregroundColor(UI::Color::white_()),
                UI::Text(Foundation::LocalizedStringResource("Long-press → Edit Widget"))
                    .font(Font::system(10))
                    .foregroundColor(UI::Color::secondary()),
            });
    }
    // The name shrinks to 70% before it is cut to one line; without a subtitle an empty view
    // stands in its place.
    return UI::VStack(UI::HorizontalAlignment::center, 6,
                      {
                          ScorePuck{entry.score, 58, 5},
                          UI::Text::verbatim(*entry.spotName)
                              .font(Font::system(13, Weight::semibold))
                              .foregroundColor(UI::Color::white_())
                              .lineLimit(1)
                              .minimumScaleFactor(0.7),
                          entry.subtitle ? UI::Text::verbatim(*entry.subtitle)
                                               .font(Font::system(11, Weight::medium))
                                               .foregroundColor(UI::Color::cyan())
                                               .lineLimit(1)
                                         : UI::View(),
                      });
}

// One form for every entry: without a spot it shows the grey puck and "Choose a spot", since such an entry
// has no country and no subtitle.
UI::View mediumLayout(const SpotTimelineEntry& entry) {
    return UI::HStack(
               UI::VerticalAlignment::center, 14,
               {
                   ScorePuck{entry.score, 64, 5},
                   UI::VStack(UI::HorizontalAlignment::leading, 3,
                              {
                                  UI::Text::verbatim(entry.spotName.value_or("Choose a spot"))
                                      .font(Font::system(16, Weight::bold))
                                      .foregroundColor(UI::Color::white_())
                                      .lineLimit(1)
                                      .minimumScaleFactor(0.8),
                                  entry.country ? UI::Text::verbatim(*entry.country)
                                                      .font(Font::system(11, Weight::medium))
                                                      .foregroundColor(UI::Color::secondary())
                                                : UI::View(),
                                  entry.subtitle ? UI::Label(UI::Text::verbatim(*entry.subtitle), "clock")
                                                       .font(Font::system(12, Weight::medium))
                                                       .foregroundColor(UI::Color::cyan())
                                                       .lineLimit(1)
                                                 : UI::View(),
                              }),
                   UI::Spacer(0),
                   UI::Image::systemName("fish")
                       .font(Font::system(22))
                       .foregroundColor(UI::Color::cyan().withOpacity(0.6)),
               })
        .padding(UI::EdgeSet::horizontal, 2);
}

// Shows only the score: the ring takes scoreColor of the unrounded score and the number is
// scoreText's, so a missing score still draws a ring.
UI::View circularLayout(const SpotTimelineEntry& entry) {
    return UI::ZStack(UI::Alignment::center,
                      {
                          UI::Circle().stroke(scoreColor(entry.score).withOpacity(0.9), UI::StrokeStyle{4}),
                          UI::Text::verbatim(scoreText(entry.score))
                              .font(Font::system(18, Weight::black, Font::Design::rounded)),
                      });
}

// The whole number that scoreText shows; none when it shows no number (a score that is not finite).
std::optional<std::int64_t> shownScore(std::optional<double> score) {
    // A missing score gives none at once, without asking scoreText.
    if (!score) return std::nullopt;
    // Parsing scoreText's output, rather than rounding the double here, keeps this number the same
    // as the one the puck and the ring show; for 89.5 scoreText gives "90" and this returns 90.
    std::string text = scoreText(score);
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Any text that is not wholly a whole number, such as a dash, gives none.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Falls back to "Brookwise" when no spot is set, and to "No score" when shownScore finds no
// number; the score and subtitle lines are localised format strings, unlike the verbatim texts of
// the other layouts.
UI::View rectangularLayout(const SpotTimelineEntry& entry) {
    auto score = shownScore(entry.score);
    return UI::VStack(
        UI::HorizontalAlignment::leading, 1,
        {
            UI::Text::verbatim(entry.spotName.value_or("Brookwise"))
                .font(Font::system(13, Weight::semibold))
                .lineLimit(1),
            UI::HStack(
                UI::VerticalAlignment::center, 4,
                {
                    (score ? UI::Text(Foundation::LocalizedStringResource("Score %lld", {*score}))
                           : UI::Text(Foundation::LocalizedStringResource("No score")))
                        .font(Font::system(12, Weight::bold)),
                    entry.subtitle ? UI::Text(Foundation::LocalizedStringResource("· %@", {*entry.subtitle}))
                                         .font(Font::system(12))
                                   : UI::View(),
                }),
        });
}

}  // namespace

UI::View SpotWidgetView::body(const UI::EnvironmentValues& environment) const {
    UI::View layout;
    // Any family without a case of its own, such as large, extra large or inline, uses the small
    // layout.
    switch (environment[WidgetKit::widgetFamily()]) {
        case WidgetKit::WidgetFamily::systemMedium:
            layout = mediumLayout(entry);
            break;
        case WidgetKit::WidgetFamily::accessoryCircular:
            layout = circularLayout(entry);
            break;
        case WidgetKit::WidgetFamily::accessoryRectangular:
            layout = rectangularLayout(entry);
            break;
        default:
            layout = smallLayout(entry);
            break;
    }
    // The link and the background sit on the outer group only, so no inner element carries a link
    // of its own and a tap anywhere opens the entry's deep link.
    return UI::Group({layout})
        .modifier(WidgetKit::widgetURL(entry.deepLink))
        .modifier(WidgetKit::containerBackground(brandNavy(), WidgetKit::ContainerBackgroundPlacement::widget,
                                                 UI::Alignment::center));
}
