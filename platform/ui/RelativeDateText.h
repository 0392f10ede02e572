#pragma once

#include <string>

#include "platform/foundation/Date.h"
#include "platform/ui/Node.h"
#include "platform/ui/View.h"

namespace UI {

// A text of the time between a date and now in the relative date style, which the platform keeps current
// while the text is on screen, without drawing the view again. Drawn as a Text node with the date (epoch
// seconds), the style and the text as of the drawing; hosts bring the text up to date with
// refreshRelativeDates.
class RelativeDateText : public View {
  public:
    explicit RelativeDateText(Foundation::Date date);
};

// The distance between the two dates, with no sign, in its two largest units: the largest one that is not
// zero and, unless it is zero, the next smaller one, each truncated ("1 year, 1 month", "2 hours, 23 minutes",
// "1 minute", "5 seconds"). Units run from years down to seconds, with weeks between months and days ("2 weeks,
// 3 days"); years and months are counted on the Gregorian calendar in UTC from the earlier date, a month after
// the 31st ending on the last day of a shorter month. Under a second is "0 seconds". A date outside the years
// 1 to 9999 has no text ("").
std::string relativeDateString(Foundation::Date date, Foundation::Date now);

// Sets the text of every relative-date text in the tree (modifier content included) to its value at `now`.
void refreshRelativeDates(Node& node, Foundation::Date now);

}  // namespace UI
