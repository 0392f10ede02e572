#pragma once

#include <string>

#include "platform/foundation/Date.h"
#include "platform/ui/Node.h"
#include "platform/ui/View.h"

namespace UI {

// Live texts that the system advances by itself between draws. A dump shows what they read at the moment the
// node is built (Foundation::Date::now()), next to the dates they run on.

enum class DateStyle { timer };

// Text(date, style: .timer): the time between now and the date, counting down while the date lies ahead and
// up once it has passed.
View dateText(Foundation::Date date, DateStyle style);

// Text(timerInterval: start...end, countsDown:, showsHours:): counts from the interval's length down to zero
// (or from zero up), and stays at its last value outside the interval. An end before the start is taken as
// the start.
View timerIntervalText(Foundation::Date start, Foundation::Date end, bool countsDown = true,
                       bool showsHours = true);

// Text.monospacedDigit(): digits of equal width in whatever font the text ends up with.
Modifier monospacedDigit();

// The face of a timer showing `seconds`: "M:SS" under an hour ("0:05", "59:59"), "H:MM:SS" from an hour on
// ("1:02:03"); without hours, minutes run past 59 ("90:00"). Fractions are dropped; a negative or non-finite
// value shows zero.
std::string timerFace(double seconds, bool showsHours = true);

}  // namespace UI
