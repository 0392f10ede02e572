#include "platform/ui/TimerText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/ui/Drawing.h"

namespace UI {

namespace {

std::string twoDigits(double value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", static_cast<int>(value));
    return buffer;
}

// Every digit of a whole number held in a double: a date centuries away has hundreds of them.
std::string wholeNumber(double value) {
    int length = std::snprintf(nullptr, 0, "%.0f", value);
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, "%.0f", value);
    return text;
}

}  // namespace

std::string timerFace(double seconds, bool showsHours) {
    double total = std::isfinite(seconds) && seconds > 0 ? std::floor(seconds) : 0;
    double secondPart = std::fmod(total, 60);
    double minutes = std::floor(total / 60);
    if (showsHours && minutes >= 60) {
        // Printed from a double: a far-off date gives many hours, never an overflow.
        return wholeNumber(std::floor(minutes / 60)) + ":" + twoDigits(std::fmod(minutes, 60)) + ":" +
               twoDigits(secondPart);
    }
    return wholeNumber(minutes) + ":" + twoDigits(secondPart);
}

View dateText(Foundation::Date date, DateStyle) {
    // Its face is worked out when built, since it reads the clock.
    return BuiltView([date](const EnvironmentValues&) {
        double elapsed = Foundation::Date::now().timeIntervalSince(date);
        // Ahead of the date the timer counts down and reaches 0:00 on it; after it, it counts whole seconds.
        double shown = elapsed < 0 ? std::ceil(-elapsed) : elapsed;
        return Node{"Text",
                    {{"date", date.iso8601()}, {"style", Keyword{"timer"}}, {"text", timerFace(shown)}},
                    {},
                    {}};
    });
}

View timerIntervalText(Foundation::Date start, Foundation::Date end, bool countsDown, bool showsHours) {
    if (end < start) end = start;
    return BuiltView([start, end, countsDown, showsHours](const EnvironmentValues&) {
        double length = end.timeIntervalSince(start);
        double elapsed = std::clamp(Foundation::Date::now().timeIntervalSince(start), 0.0, length);
        double shown = countsDown ? std::ceil(length - elapsed) : elapsed;
        return Node{"Text",
                    {{"timerIntervalStart", start.iso8601()},
                     {"timerIntervalEnd", end.iso8601()},
                     {"countsDown", countsDown},
                     {"showsHours", showsHours},
                     {"text", timerFace(shown, showsHours)}},
                    {},
                    {}};
    });
}

Modifier monospacedDigit() {
    return Modifier{"monospacedDigit", {}, {}};
}

}  // namespace UI
