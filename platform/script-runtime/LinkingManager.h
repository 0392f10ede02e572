#pragma once

#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/NSUserActivity.h"
#include "platform/uikit/UIApplication.h"

namespace ScriptRuntime {

// Hands the links that open the app to the script. A link counts as handled when a running script listens for
// links (Runtime::addURLListener); it is then delivered to every such listener before the answer returns.
//  - an opened URL is delivered as it is;
//  - a continued user activity is delivered as its web page URL; one without a web page URL is not handled.
// The restoration handler is not called.
class LinkingManager {
public:
    static bool applicationOpenURL(UIKit::UIApplication& application, const Foundation::URL& url,
                                   const Foundation::Dictionary& options);
    static bool applicationContinueUserActivity(UIKit::UIApplication& application,
                                                const UIKit::NSUserActivity& userActivity,
                                                const UIKit::RestorationHandler& restorationHandler);
};

}  // namespace ScriptRuntime
