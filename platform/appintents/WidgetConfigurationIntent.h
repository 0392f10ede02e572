#pragma once

#include <concepts>

#include "platform/foundation/LocalizedString.h"

namespace AppIntents {

// An intent that only carries a widget's configuration: the system stores one per widget instance and hands
// it to the timeline provider. It has a title and default-constructs to "nothing chosen"; description,
// discoverability, authentication and perform keep the framework's defaults.
template <typename T>
concept WidgetConfigurationIntent = std::default_initializable<T> && std::copyable<T> && requires {
    { T::title() } -> std::convertible_to<Foundation::LocalizedStringResource>;
};

}  // namespace AppIntents
