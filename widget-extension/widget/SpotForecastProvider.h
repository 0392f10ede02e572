#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/URL.h"
#include "platform/widgetkit/Timeline.h"
#include "platform/widgetkit/TimelineProvider.h"
#include "widget-extension/widget/SelectSpotIntent.h"
#include "widget-extension/widget/SpotEntity.h"
#include "widget-extension/widget/SpotTimelineEntry.h"

// The spot widget's timeline provider: one entry per answer, made from the configured spot's forecast. Keeps
// no state; calls may overlap.
class SpotForecastProvider {
  public:
    using Entry = SpotTimelineEntry;
    using Intent = SelectSpotIntent;

    // placeholderEntry, at once, without a request.
    SpotTimelineEntry placeholder(const WidgetKit::TimelineProviderContext& context) const;
    // The spot's ready forecast, else placeholderEntry (preview, no spot, warming, failure). Blocking, never
    // throws.
    SpotTimelineEntry snapshot(const SelectSpotIntent& configuration,
                               const WidgetKit::TimelineProviderContext& context) const;
    // One entry and a reload date: ready 30 min, warming 1 min, failure 15 min, no spot 1 h. Blocking, never
    // throws.
    WidgetKit::Timeline<SpotTimelineEntry> timeline(const SelectSpotIntent& configuration,
                                                    const WidgetKit::TimelineProviderContext& context) const;
};

static_assert(WidgetKit::AppIntentTimelineProvider<SpotForecastProvider>);

// The sample entry of the gallery: Florida Keys, US, 81, "06:00–09:00", "brookwise://"; `date` is now.
SpotTimelineEntry placeholderEntry();

// The entry of a ready forecast of `spot`; nullopt while the forecast is warming. Throws the request's error.
std::optional<SpotTimelineEntry> makeEntry(const SpotEntity& spot);

// The five characters (as a user sees them) after the first "T" of a local date-time, when more than four
// follow.
std::optional<std::string> clockTime(std::string_view text);

// "brookwise://zone/<lat>/<lon>" with each number in its shortest round-trip text (25.0, -80.5, 1e-05), or
// "brookwise://" when that is no URL.
Foundation::URL zoneLink(double lat, double lon);
