#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/View.h"
#include "platform/widgetkit/ActivityConfiguration.h"
#include "widget-extension/live-activities/GoldenWindowAttributes.h"

// The golden-window accent colour; made once per process.
const UI::Color& goldenColor();

// A countdown from now to the window's start, or to its end once the window is open (the activity's content
// is stale exactly while the window is open). A target already reached counts nothing: it shows zero.
UI::View windowCountdown(const GoldenWindowAttributes::ContentState& state, bool isOpen);

// The golden window's Live Activity: counts down to the window, then through it. A tap on the Dynamic Island
// opens the app ("brookwise://").
struct GoldenWindowLiveActivity {
    WidgetKit::ActivityConfiguration<GoldenWindowAttributes> body() const;
};
