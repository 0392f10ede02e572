#include "widget-extension/widget/BrookwiseWidgetBundle.h"

#include "widget-extension/widget/BrookwiseSpotWidget.h"

WidgetKit::WidgetList BrookwiseWidgetBundle::body() const {
    return {BrookwiseSpotWidget()};
}
