#include "platform/ui/RelativeDateText.h"

#include <cmath>
#include <cstdio>

#include "platform/ui/Drawing.h"

namespace UI {

namespace {
const Keyword relativeStyle{"relative"};

std::string count(double value, const char* one, const char* many) {
    char digits[400];  // the longest whole double has 309 digits
    std::snprintf(digits, sizeof digits, "%.0f", value);
    return std::string(digits) + " " + (value == 1 ? one : many);
}
}  // namespace

RelativeDateText::RelativeDateText(Foundation::Date date)
    : View(BuiltView([date](const EnvironmentValues&) {
          return Node{"Text",
                      {{"date", date.timeIntervalSince1970},
                       {"style", relativeStyle},
                       {"text", relativeDateString(date, Foundation::Date::now())}},
                      {},
                      {}};
      })) {}

std::string relativeDateString(Foundation::Date date, Foundation::Date now) {
    struct Unit {
        double seconds;
        const char* one;
        const char* many;
    };
    static constexpr Unit units[] = {
        {86400, "day", "days"}, {3600, "hour", "hours"}, {60, "minute", "minutes"}, {1, "second", "seconds"}};

    double rest = std::floor(std::fabs(now.timeIntervalSince(date)));
    if (!std::isfinite(rest)) rest = 0;
    for (std::size_t i = 0; i < std::size(units); ++i) {
        double largest = std::floor(rest / units[i].seconds);
        if (largest == 0 && i + 1 < std::size(units)) continue;
        std::string text = count(largest, units[i].one, units[i].many);
        if (i + 1 < std::size(units)) {
            const Unit& next = units[i + 1];
            double smaller = std::floor((rest - largest * units[i].seconds) / next.seconds);
            if (smaller > 0) text += ", " + count(smaller, next.one, next.many);
        }
        return text;
    }
    return "0 seconds";
}

void refreshRelativeDates(Node& node, Foundation::Date now) {
    auto style = node.attribute("style");
    auto date = node.attribute("date");
    if (node.kind == "Text" && style && *style == Property(relativeStyle) && date &&
        std::holds_alternative<double>(*date)) {
        for (auto& attribute : node.attributes)
            if (attribute.name == "text")
                attribute.value = relativeDateString(Foundation::Date{std::get<double>(*date)}, now);
    }
    for (auto& modifier : node.modifiers)
        for (auto& content : modifier.content) refreshRelativeDates(content, now);
    for (auto& child : node.children) refreshRelativeDates(child, now);
}

}  // namespace UI
