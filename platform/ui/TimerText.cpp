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

}  // namespace

std::string timerFace(double seconds, bool showsHours) {
    double total = std::isfinite(seconds) && seconds > 0 ? std::floor(seconds) : 0;
    double secondPart = std::fmod(total, 60);
    double minutes = std::floor(total / 60);
    char lead[64];
    if (showsHours && minutes >= 60) {
        // Printed from a double: a far-off date gives many hours, never an overflow.
        std::snprintf(lead, sizeof lead, "%.0f", std::floor(minutes / 60));
        return std::string(lead) + ":" + twoDigits(std::fmod(minutes, 60)) + ":" + twoDigits(secondPart);
    }
    std::snprintf(lead, sizeof lead, "%.0f", minutes);
    return std::string(lead) + ":" + twoDigits(secondPart);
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
