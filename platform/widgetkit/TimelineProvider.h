#pragma once

#include <concepts>

#include "platform/widgetkit/Timeline.h"
#include "platform/widgetkit/TimelineEntry.h"

namespace WidgetKit {

// A timeline provider configured by an App Intents configuration intent. The host calls placeholder on any
// thread and snapshot/timeline on the task pool (they may block); none of them throws.
template <typename P>
concept AppIntentTimelineProvider = TimelineEntry<typename P::Entry> &&
    requires(const P& provider, const typename P::Intent& intent, const TimelineProviderContext& context) {
    { provider.placeholder(context) } -> std::same_as<typename P::Entry>;
    { provider.snapshot(intent, context) } -> std::same_as<typename P::Entry>;
    { provider.timeline(intent, context) } -> std::same_as<Timeline<typename P::Entry>>;
};

}  // namespace WidgetKit
