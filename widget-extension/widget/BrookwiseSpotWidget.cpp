/*
 * Declares the configurable spot widget: an AppIntent configuration that pairs SelectSpotIntent
 * with SpotForecastProvider, draws each timeline entry with SpotWidgetView, exposes the intent's
 * `spot` member as its entity parameter, and lists its name, description and four families.
 */
#include "widget-extension/widget/BrookwiseSpotWidget.h"

#include "platform/widgetkit/AppIntentConfiguration.h"
#include "widget-extension/widget/SelectSpotIntent.h"
#include "widget-extension/widget/SpotForecastProvider.h"
#include "widget-extension/widget/SpotQuery.h"
#include "widget-extension/widget/SpotWidgetView.h"

// The registered kind comes from the struct's `kind` member.
WidgetKit::WidgetConfiguration BrookwiseSpotWidget::body() const {
    using WidgetKit::WidgetFamily;
    // The provider keeps no state, so a new one per body call behaves the same; the lambda wraps
    // each entry in a view.
    return WidgetKit::AppIntentConfiguration<SelectSpotIntent, SpotForecastProvider>(
               kind, SpotForecastProvider(),
               [](const SpotTimelineEntry& entry) { return UI::View(SpotWidgetView{entry}); })
        .entityParameter("spot", &SelectSpotIntent::spot)
        .configurationDisplayName("Fishing Forecast")
        .description("Live 0–100 bite score and today's best window for your spot.")
        .supportedFamilies({WidgetFamily::systemSmall, WidgetFamily::systemMedium,
                            WidgetFamily::accessoryCircular, WidgetFamily::accessoryRectangular});
}
