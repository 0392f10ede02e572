#pragma once

#include "platform/ui/View.h"
#include "widget-extension/widget/SpotTimelineEntry.h"

// Draws one timeline entry of the spot widget in the layout of the family being drawn: small (also for any
// family without a layout of its own), medium, circular or rectangular. The family is read from the
// environment, which the host sets; the whole widget opens the entry's deep link when tapped.
struct SpotWidgetView {
    SpotTimelineEntry entry;

    UI::View body(const UI::EnvironmentValues& environment) const;
};
