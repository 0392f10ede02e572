#pragma once

#include <optional>

#include "platform/appintents/IntentParameter.h"
#include "platform/appintents/WidgetConfigurationIntent.h"
#include "platform/foundation/LocalizedString.h"
#include "widget-extension/widget/SpotEntity.h"

// The spot widget's configuration: the one spot the user picked, absent until then.
struct SelectSpotIntent {
    std::optional<SpotEntity> spot;

    static Foundation::LocalizedStringResource title();          // "Select Fishing Spot"
    static AppIntents::IntentParameterMetadata spotParameter();  // titled "Spot", nothing else declared
};

static_assert(AppIntents::WidgetConfigurationIntent<SelectSpotIntent>);
