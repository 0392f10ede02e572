#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/ClassRegistry.h"
#include "platform/uikit/UIApplication.h"

namespace Modules {

// A library's share of the application delegate's calls. A subscriber overrides the calls it implements; the
// ones it leaves alone answer false, which counts as not handled.
class AppDelegateSubscriber {
public:
    virtual ~AppDelegateSubscriber() = default;

    virtual bool applicationDidFinishLaunchingWithOptions(UIKit::UIApplication&,
                                                          const std::optional<Foundation::Dictionary>&) {
        return false;
    }
    virtual bool applicationOpenURL(UIKit::UIApplication&, const Foundation::URL&,
                                    const Foundation::Dictionary&) {
        return false;
    }
    virtual bool applicationContinueUserActivity(UIKit::UIApplication&, const UIKit::NSUserActivity&,
                                                 const UIKit::RestorationHandler&) {
        return false;
    }
};

struct SubscriberClass {
    std::string className;
    std::function<std::shared_ptr<AppDelegateSubscriber>()> make;

    template <typename T>
    static SubscriberClass of(std::string className = {}) {
        return {className.empty() ? UIKit::unqualifiedClassName(typeid(T)) : std::move(className),
                [] { return std::shared_ptr<AppDelegateSubscriber>(std::make_shared<T>()); }};
    }
};

}  // namespace Modules
