#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/module-framework/BaseAppDelegate.h"
#include "platform/script-runtime/RuntimeFactory.h"
#include "platform/script-runtime/RuntimeFactoryDelegate.h"
#include "platform/uikit/UIApplication.h"

// The application delegate. Its fields, in order: `window` (the delegate's window property, from the
// platform's delegate protocol), then the two below. All are empty until launch sets them, and nothing clears
// them.
class AppDelegate : public Modules::BaseAppDelegate {
public:
    std::shared_ptr<ScriptRuntime::RuntimeFactoryDelegate> scriptRuntimeDelegate;
    std::shared_ptr<ScriptRuntime::RuntimeFactory> scriptRuntimeFactory;

    // Starts the script runtime in a new window the size of the main screen, then hands the launch to the
    // subscribers. Always true.
    bool applicationDidFinishLaunchingWithOptions(
        UIKit::UIApplication& application,
        const std::optional<Foundation::Dictionary>& launchOptions) override;
    // The subscribers first; only a URL that none of them handled goes to the linking manager.
    bool applicationOpenURL(UIKit::UIApplication& application, const Foundation::URL& url,
                            const Foundation::Dictionary& options) override;
    // The linking manager and then, always, the subscribers; handled when either handled it.
    bool applicationContinueUserActivity(UIKit::UIApplication& application,
                                         const UIKit::NSUserActivity& userActivity,
                                         const UIKit::RestorationHandler& restorationHandler) override;
};
