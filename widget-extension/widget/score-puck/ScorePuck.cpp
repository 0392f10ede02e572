#include "widget-extension/widget/score-puck/ScorePuck.h"

#include "widget-extension/score-rules/ScoreRules.h"

UI::View ScorePuck::body() const {
    // Ring and number share one colour, chosen from the unrounded score; there is no track under the ring.
    UI::Color color = scoreColor(score);
    return UI::ZStack(UI::Alignment::center,
                      {
                          UI::Circle().stroke(color, UI::StrokeStyle{stroke}),
                          UI::Text::verbatim(scoreText(score))
                              .font(UI::Font::system(0.38 * size, UI::Font::Weight::black,
                                                     UI::Font::Design::rounded))
                              .foregroundColor(color)
                              .minimumScaleFactor(0.6),
                      })
        .frame(size, size);
}
