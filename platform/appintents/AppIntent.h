#pragma once

#include <utility>

#include "platform/appintents/IntentDialog.h"
#include "platform/foundation/LocalizedString.h"

namespace AppIntents {

// The result of perform() together with the dialog the system speaks for it.
class IntentResult {
public:
    static IntentResult result(IntentDialog dialog) { return IntentResult(std::move(dialog)); }
    const IntentDialog& dialog() const { return dialog_; }

private:
    explicit IntentResult(IntentDialog dialog) : dialog_(std::move(dialog)) {}
    IntentDialog dialog_;
};

// An action the system can run for Siri and Shortcuts. perform() is an asynchronous operation: the host calls
// it off the main thread; it may throw a Foundation::Error, which the host reports.
class AppIntent {
public:
    virtual ~AppIntent() = default;

    virtual Foundation::LocalizedStringResource title() const = 0;
    // Whether running the intent brings the containing app to the foreground.
    virtual bool openAppWhenRun() const { return false; }
    // Whether the system offers the intent in Shortcuts and suggestions.
    virtual bool isDiscoverable() const { return true; }

    virtual IntentResult perform() const = 0;
};

}  // namespace AppIntents
