/*
 * Lists the extension's widgets for the bundle: the spot widget, then the three Live Activities.
 */
#include "widget-extension/widget/BrookwiseWidgetBundle.h"

#include "widget-extension/live-activities/EarSessionLiveActivity.h"
#include "widget-extension/live-activities/FishingSessionLiveActivity.h"
#include "widget-extension/live-activities/GoldenWindowLiveActivity.h"
#include "widget-extension/widget/BrookwiseSpotWidget.h"

// Order matters: the bundle test expects the spot widget first, followed by the fishing-session,
// golden-window and ear-session activities.
WidgetKit::WidgetList BrookwiseWidgetBundle::body() const {
    return {BrookwiseSpotWidget(), FishingSessionLiveActivity(), GoldenWindowLiveActivity(),
            EarSessionLiveActivity()};
}
