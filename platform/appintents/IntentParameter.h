#pragma once

#include <optional>

#include "platform/foundation/LocalizedString.h"

namespace AppIntents {

enum class InputConnectionBehavior { defaultBehavior, connectToPreviousIntentResult };

// What an intent declares about one of its parameters; everything but the title defaults to nothing.
struct IntentParameterMetadata {
    Foundation::LocalizedStringResource title;
    std::optional<Foundation::LocalizedStringResource> description;
    std::optional<Foundation::LocalizedStringResource> requestValueDialog;
    std::optional<Foundation::LocalizedStringResource> disambiguationDialog;
    InputConnectionBehavior inputConnectionBehavior = InputConnectionBehavior::defaultBehavior;
    bool operator==(const IntentParameterMetadata&) const = default;
};

}  // namespace AppIntents
