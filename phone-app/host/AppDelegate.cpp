#include "phone-app/host/AppDelegate.h"

#include "phone-app/host/ScriptRuntimeDelegate.h"
#include "platform/script-runtime/DependencyProvider.h"
#include "platform/script-runtime/LinkingManager.h"
#include "platform/uikit/UIScreen.h"

bool AppDelegate::applicationDidFinishLaunchingWithOptions(
    UIKit::UIApplication& application, const std::optional<Foundation::Dictionary>& launchOptions) {
    // Absent options stay absent: the runtime tells "no options" apart from an empty dictionary.
    std::optional<Foundation::Dictionary> options = launchOptions;

    auto delegate = std::make_shared<ScriptRuntimeDelegate>();
    auto factory = std::make_shared<ScriptRuntime::RuntimeFactory>(delegate);
    delegate->setDependencyProvider(std::make_shared<ScriptRuntime::GeneratedDependencyProvider>());
    scriptRuntimeDelegate = delegate;
    scriptRuntimeFactory = factory;

    window = std::make_shared<UIKit::UIWindow>(UIKit::UIScreen::mainScreen().bounds());
    scriptRuntimeFactory->startRuntime("main", window, options);

    return BaseAppDelegate::applicationDidFinishLaunchingWithOptions(application, options);
}

bool AppDelegate::applicationOpenURL(UIKit::UIApplication& application, const Foundation::URL& url,
                                     const Foundation::Dictionary& options) {
    if (BaseAppDelegate::applicationOpenURL(application, url, options)) return true;
    return ScriptRuntime::LinkingManager::applicationOpenURL(application, url, options);
}

bool AppDelegate::applicationContinueUserActivity(UIKit::UIApplication& application,
                                                  const UIKit::NSUserActivity& userActivity,
                                                  const UIKit::RestorationHandler& restorationHandler) {
    bool linkingHandled = ScriptRuntime::LinkingManager::applicationContinueUserActivity(
        application, userActivity, restorationHandler);
    bool subscribersHandled =
        BaseAppDelegate::applicationContinueUserActivity(application, userActivity, restorationHandler);
    return linkingHandled || subscribersHandled;
}
