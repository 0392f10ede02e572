#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"

namespace WidgetKit {

enum class WidgetFamily {
    systemSmall,
    systemMedium,
    systemLarge,
    systemExtraLarge,
    accessoryCircular,
    accessoryRectangular,
    accessoryInline,
};

const char* familyName(WidgetFamily family);
std::optional<WidgetFamily> familyFromName(const std::string& name);

// What the host tells a timeline provider about the widget it asks for.
struct TimelineProviderContext {
    WidgetFamily family = WidgetFamily::systemSmall;
    bool isPreview = false;  // shown in the widget gallery
    double displayWidth = 0;
    double displayHeight = 0;
};

// When the host asks again for a timeline.
struct TimelineReloadPolicy {
    enum class Kind { atEnd, after, never };
    Kind kind = Kind::atEnd;
    Foundation::Date date;  // for `after`

    static TimelineReloadPolicy atEnd() { return {}; }
    static TimelineReloadPolicy never() { return {Kind::never, {}}; }
    static TimelineReloadPolicy after(Foundation::Date date) { return {Kind::after, date}; }
};

template <typename Entry>
struct Timeline {
    std::vector<Entry> entries;
    TimelineReloadPolicy policy;
};

}  // namespace WidgetKit
