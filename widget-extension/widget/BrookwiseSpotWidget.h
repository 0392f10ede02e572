#pragma once

#include <string>

#include "platform/widgetkit/Widget.h"

// The configurable spot widget: the system files its configuration and timelines under `kind`.
struct BrookwiseSpotWidget {
    std::string kind = "BrookwiseSpotWidget";

    WidgetKit::WidgetConfiguration body() const;
};
