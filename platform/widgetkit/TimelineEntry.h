#pragma once

#include <concepts>

#include "platform/foundation/Date.h"

namespace WidgetKit {

// An entry of a widget's timeline: the host shows it from its `date` on. Relevance keeps the platform's
// default.
template <typename T>
concept TimelineEntry = std::copyable<T> && requires(const T& entry) {
    { entry.date } -> std::convertible_to<Foundation::Date>;
};

}  // namespace WidgetKit
