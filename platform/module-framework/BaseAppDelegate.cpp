/*
 * Builds the subscriber list once in the constructor and forwards each delegate call to it in the
 * provider's order. For an opened URL or a continued activity, each subscriber that reports it
 * handled the call is recorded by class name.
 */
#include "platform/module-framework/BaseAppDelegate.h"

#include "platform/module-framework/ModuleProvider.h"

namespace Modules {

BaseAppDelegate::BaseAppDelegate() {
    // installModulePackage runs before any subscriber is made.
    installModulePackage();
    for (auto& subscriberClass : ModuleProvider::getAppDelegateSubscribers()) {
        // A class with no factory, or whose factory returns null, is skipped without error.
        if (auto subscriber = subscriberClass.make ? subscriberClass.make() : nullptr) {
            subscribers_.emplace_back(subscriberClass.className, std::move(subscriber));
        }
    }
}

bool BaseAppDelegate::applicationDidFinishLaunchingWithOptions(
    UIKit::UIApplication& application, const std::optional<Foundation::Dictionary>& launchOptions) {
    for (auto& [name, subscriber] : subscribers_) {
        subscriber->applicationDidFinishLaunchingWithOptions(application, launchOptions);
    }
    return true;
}

bool BaseAppDelegate::applicationOpenURL(UIKit::UIApplication& application, const Foundation::URL& url,
                                         const Foundation::Dictionary& options) {
    bool handled = false;
    for (auto& [name, subscriber] : subscribers_) {
        // There is no early exit: every subscriber is offered the URL, and each one that handles
        // it is noted. Example: if the second and third of three return true, two notes are made
        // and the result is true.
        if (subscriber->applicationOpenURL(application, url, options)) {
            UIKit::HandlingReport::noteHandledBy("subscriber " + name);
            handled = true;
        }
    }
    return handled;
}

bool BaseAppDelegate::applicationContinueUserActivity(UIKit::UIApplication& application,
                                                      const UIKit::NSUserActivity& userActivity,
                                                      const UIKit::RestorationHandler& restorationHandler) {
    bool handled = false;
    for (auto& [name, subscriber] : subscribers_) {
        if (subscriber->applicationContinueUserActivity(application, userActivity, restorationHandler)) {
            UIKit::HandlingReport::noteHandledBy("subscriber " + name);
            handled = true;
        }
    }
    return handled;
}

}  // namespace Modules
