#pragma once

#include <optional>
#include <string>

#include "platform/foundation/LocalizedString.h"

namespace AppIntents {

// What Siri says or Shortcuts shows for an intent: either a localizable template with its arguments,
// translated when spoken, or a text that is already finished.
class IntentDialog {
public:
    explicit IntentDialog(Foundation::LocalizedStringResource resource) : resource_(std::move(resource)) {}
    static IntentDialog finished(std::string text) { return IntentDialog(std::move(text)); }

    // Set only for a localizable template.
    const std::optional<Foundation::LocalizedStringResource>& resource() const { return resource_; }
    // The text as spoken: the translated template with its arguments put in, or the finished text.
    std::string spokenText() const;

private:
    explicit IntentDialog(std::string text) : text_(std::move(text)) {}

    std::optional<Foundation::LocalizedStringResource> resource_;
    std::string text_;
};

}  // namespace AppIntents
