/*
 * Builds the spot widget's timeline entries. A ready forecast document gives name, score and best
 * window; a warming or failed request keeps the configured spot's name with a status subtitle; a
 * missing spot gives an empty entry. The chosen entry is wrapped in a one-entry timeline reloading
 * after a delay that depends on the outcome. Snapshot and placeholder fall back to the fixed
 * sample entry, and nothing here holds state between calls.
 */
#include "widget-extension/widget/SpotForecastProvider.h"

#include "platform/foundation/Date.h"

namespace {

// Reload delays in seconds: ready 30 minutes, warming 1 minute, failure 15 minutes, no spot 1
// hour.
constexpr double kReadyDelay = 1800;
constexpr double kWarmingDelay = 60;
constexpr double kFailureDelay = 900;
constexpr double kNoSpotDelay = 3600;

// The literal always parses, so the result is dereferenced without a check.
Foundation::URL appLink() {
    return *Foundation::URL::parse("brookwise://");
}

// Both ends must yield a clock time, or no subtitle is shown. Start "…T17:30:00" and end "…T19:45"
// give "17:30–19:45"; an end with no "T" drops the whole window.
std::optional<std::string> bestWindowText(const std::optional<BrookwiseAPI::BestWindow>& best) {
    if (!best) return std::nullopt;
    auto start = clockTime(best->startLocal);
    auto end = clockTime(best->endLocal);
    if (!start || !end) return std::nullopt;
    return *start + "\u2013" + *end;
}

// The name, country and score come from the document, so they may differ from what the
// configuration stored.
SpotTimelineEntry readyEntry(const BrookwiseAPI::PublicSpotForecast& forecast, Foundation::URL link) {
    return SpotTimelineEntry{Foundation::Date::now(),       forecast.name,  forecast.country, forecast.score,
                             bestWindowText(forecast.best), std::move(link)};
}

// Warming and failure entries keep the configured spot's own name: the document is not there to give one.
SpotTimelineEntry spotEntry(const SpotEntity& spot, std::string subtitle, Foundation::URL link) {
    return SpotTimelineEntry{Foundation::Date::now(), spot.name,      spot.country, std::nullopt,
                             std::move(subtitle),     std::move(link)};
}

// The single entry is replaced at now plus `delay`; for example, a ready entry reloads 1800 s
// after now.
WidgetKit::Timeline<SpotTimelineEntry> timelineOf(SpotTimelineEntry entry, double delay) {
    auto reload = Foundation::Date::now().addingTimeInterval(delay);
    return WidgetKit::Timeline<SpotTimelineEntry>{{std::move(entry)},
                                                  WidgetKit::TimelineReloadPolicy::after(reload)};
}

}  // namespace

// Sent at once, with no request.
SpotTimelineEntry placeholderEntry() {
    return SpotTimelineEntry{Foundation::Date::now(), "Florida Keys", "US", 81.0,
                             "06:00\u201309:00",      appLink()};
}

// The zone link comes from the stored coordinates before the request. A warming answer gives
// nullopt, and any request or decoding error propagates to the caller.
std::optional<SpotTimelineEntry> makeEntry(const SpotEntity& spot) {
    auto link = zoneLink(spot.lat, spot.lon);
    auto result = BrookwiseAPI::forecast(spot.id);
    if (result.isWarming()) return std::nullopt;
    return readyEntry(*result.ready(), std::move(link));
}

SpotTimelineEntry SpotForecastProvider::placeholder(const WidgetKit::TimelineProviderContext&) const {
    return placeholderEntry();
}

// A preview or an unconfigured widget gets the sample entry without a request.
SpotTimelineEntry SpotForecastProvider::snapshot(const SelectSpotIntent& configuration,
                                                 const WidgetKit::TimelineProviderContext& context) const {
    if (context.isPreview || !configuration.spot) return placeholderEntry();
    // Catches everything, so the snapshot never throws; warming and failures both end in the
    // sample.
    try {
        if (auto entry = makeEntry(*configuration.spot)) return *entry;
    } catch (...) {
        // The gallery's sample stands in for a spot whose forecast cannot be shown.
    }
    return placeholderEntry();
}

WidgetKit::Timeline<SpotTimelineEntry> SpotForecastProvider::timeline(
    const SelectSpotIntent& configuration, const WidgetKit::TimelineProviderContext&) const {
    // With no spot, every field but the date and the app link is empty, and the widget asks again
    // in an hour.
    if (!configuration.spot) {
        return timelineOf(SpotTimelineEntry{Foundation::Date::now(), std::nullopt, std::nullopt, std::nullopt,
                                            std::nullopt, appLink()},
                          kNoSpotDelay);
    }
    const SpotEntity& spot = *configuration.spot;
    // Computed before the try, so warming and failure entries still open the spot's zone.
    auto link = zoneLink(spot.lat, spot.lon);
    try {
        // Ready and warming are told apart by makeEntry's nullopt; only a thrown error reaches the
        // failure entry.
        if (auto entry = makeEntry(spot)) return timelineOf(std::move(*entry), kReadyDelay);
        return timelineOf(spotEntry(spot, "Updating\u2026", link), kWarmingDelay);
    } catch (...) {
        return timelineOf(spotEntry(spot, "Open app to refresh", link), kFailureDelay);
    }
}
