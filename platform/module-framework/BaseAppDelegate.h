#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/module-framework/AppDelegateSubscriber.h"
#include "platform/uikit/UIApplication.h"

namespace Modules {

// The app-delegate base class: it makes the module provider's app-delegate subscribers (and puts the
// framework's modules into the script runtime), then hands each application-delegate call to every
// subscriber, in order:
//  - launch: every subscriber gets it; their answers are ignored and the launch reports true;
//  - an opened URL, a continued user activity: every subscriber is offered it (the restoration handler passed
//  on
//    unchanged); true when at least one handled it.
class BaseAppDelegate : public UIKit::UIApplicationDelegate {
public:
    BaseAppDelegate();

    bool applicationDidFinishLaunchingWithOptions(
        UIKit::UIApplication& application,
        const std::optional<Foundation::Dictionary>& launchOptions) override;
    bool applicationOpenURL(UIKit::UIApplication& application, const Foundation::URL& url,
                            const Foundation::Dictionary& options) override;
    bool applicationContinueUserActivity(UIKit::UIApplication& application,
                                         const UIKit::NSUserActivity& userActivity,
                                         const UIKit::RestorationHandler& restorationHandler) override;

private:
    std::vector<std::pair<std::string, std::shared_ptr<AppDelegateSubscriber>>> subscribers_;
};

}  // namespace Modules
