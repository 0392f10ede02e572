#pragma once

#include "platform/widgetkit/ActivityConfiguration.h"
#include "widget-extension/live-activities/FishingSessionAttributes.h"

// The fishing trip's Live Activity: bite score, spot, time since the trip started and, when worth showing,
// the distance. A tap on the Dynamic Island opens the app ("brookwise://").
struct FishingSessionLiveActivity {
    WidgetKit::ActivityConfiguration<FishingSessionAttributes> body() const;
};
