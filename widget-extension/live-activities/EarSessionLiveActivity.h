#pragma once

#include "platform/ui/View.h"
#include "platform/widgetkit/ActivityConfiguration.h"
#include "widget-extension/live-activities/EarSessionAttributes.h"

// A ring gauge filled clockwise from 12 o'clock to `value` (0 to 1) in a size × size square.
struct EarActivityGauge {
    double value = 0;
    double size = 0;

    UI::View body() const;
};

// The listening session's Live Activity: status, elapsed time, latest event and activity gauge. A tap on the
// Dynamic Island opens "brookwise://ear-live".
struct EarSessionLiveActivity {
    WidgetKit::ActivityConfiguration<EarSessionAttributes> body() const;
};
