#pragma once

#include "platform/widgetkit/WidgetBundle.h"

// The widget extension's main type; its body lists the extension's widgets in order.
struct BrookwiseWidgetBundle : WidgetKit::WidgetBundle<BrookwiseWidgetBundle> {
    WidgetKit::WidgetList body() const;
};
