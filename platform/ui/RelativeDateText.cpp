/*
 * Builds Text nodes that show the distance between a date and now, and computes that distance as
 * text. Each node stores the date, a relative style keyword and the text as of building.
 * refreshRelativeDates later finds such nodes by kind, style and a double date and rewrites only
 * their text attribute. relativeDateString counts whole calendar months from the earlier date,
 * splits the remaining seconds into weeks, days, hours, minutes and seconds, and prints the first
 * nonzero unit with the next.
 */
#include "platform/ui/RelativeDateText.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "platform/ui/Drawing.h"

namespace UI {

namespace {
const Keyword relativeStyle{"relative"};

// The day (UTC) that holds a second since 1970.
std::chrono::sys_days dayOf(std::int64_t second) {
    // Floors rather than truncates, because C++ division rounds toward zero: second -1 is day -1
    // (31 December 1969), not day 0.
    std::int64_t day = second / 86400;
    if (second % 86400 < 0) --day;
    return std::chrono::sys_days{std::chrono::days{day}};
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
    using namespace std::chrono;
    // Year 1 to year 9999 of the Gregorian calendar, in seconds since 1970.
    constexpr double firstSecond = -62'135'596'800.0, pastLastSecond = 253'402'300'800.0;
    auto inRange = [&](double seconds) { return seconds >= firstSecond && seconds < pastLastSecond; };
    // A NaN date fails both comparisons, so it also gives an empty string.
    if (!inRange(date.timeIntervalSince1970) || !inRange(now.timeIntervalSince1970)) return "";
    double a = std::min(date.timeIntervalSince1970, now.timeIntervalSince1970);
    double b = std::max(date.timeIntervalSince1970, now.timeIntervalSince1970);

    // Whole seconds of distance, counted on the calendar from the earlier date.
    const auto start = static_cast<std::int64_t>(std::floor(a));
    // end is start plus the floored distance, not floor(b), so the whole distance counts: a at 0.9
    // and b at 2.1 give end 1, a distance of 1 second.
    const auto end = start + static_cast<std::int64_t>(std::floor(b - a));
    const sys_days startDay = dayOf(start);
    // startTime is the start's time of day in seconds; it is added back after each month shift so
    // every candidate keeps the start's clock time.
    const std::int64_t startTime = start - startDay.time_since_epoch().count() * std::int64_t{86400};
    const year_month_day from{startDay};
    const year_month_day to{dayOf(end)};
    // A month later on the 31st is the last day of a shorter month, as the platform's calendar adds months.
    auto addingMonths = [&](int count) {
        year_month_day shifted = from + months{count};
        // Example: 31 January plus one month is 31 February, which is not a valid date, so it
        // becomes the last day of February.
        if (!shifted.ok()) shifted = year_month_day{shifted.year() / shifted.month() / last};
        return sys_days{shifted}.time_since_epoch().count() * std::int64_t{86400} + startTime;
    };
    // Starts from the difference in calendar months and steps back while the shifted date lies
    // past end. Example: 20 January to 10 March gives 2, but 20 March is past end, so 1 month
    // remains with 18 or 19 days of rest.
    int wholeMonths = (static_cast<int>(to.year()) - static_cast<int>(from.year())) * 12 +
                      (static_cast<int>(static_cast<unsigned>(to.month())) -
                       static_cast<int>(static_cast<unsigned>(from.month())));
    while (wholeMonths > 0 && addingMonths(wholeMonths) > end) --wholeMonths;
    std::int64_t rest = end - addingMonths(wholeMonths);

    struct Unit {
        std::int64_t count;
        const char* one;
        const char* many;
    };
    // Weeks come from the rest after whole months, so a rest of 17 days and 3 hours reads "2
    // weeks, 3 days" and the hours are dropped.
    const Unit units[] = {{wholeMonths / 12, "year", "years"},    {wholeMonths % 12, "month", "months"},
                          {rest / 604800, "week", "weeks"},       {rest % 604800 / 86400, "day", "days"},
                          {rest % 86400 / 3600, "hour", "hours"}, {rest % 3600 / 60, "minute", "minutes"},
                          {rest % 60, "second", "seconds"}};
    auto text = [](const Unit& unit) {
        return std::to_string(unit.count) + " " + (unit.count == 1 ? unit.one : unit.many);
    };
    // The loop stops before seconds. It prints the first nonzero unit, followed by the next unit
    // only when that one is nonzero too, so 1 hour, 0 minutes and 5 seconds prints "1 hour". If
    // every unit down to minutes is zero, only the seconds are printed, including "0 seconds".
    for (std::size_t i = 0; i + 1 < std::size(units); ++i) {
        if (units[i].count == 0) continue;
        return units[i + 1].count > 0 ? text(units[i]) + ", " + text(units[i + 1]) : text(units[i]);
    }
    return text(units[std::size(units) - 1]);
}

void refreshRelativeDates(Node& node, Foundation::Date now) {
    auto style = node.attribute("style");
    auto date = node.attribute("date");
    // Matches on the relative style keyword and a double date, so a plain Text is never rewritten;
    // on a match, every attribute named "text" is replaced.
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
