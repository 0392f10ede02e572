#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/NSUserActivity.h"
#include "platform/uikit/UIView.h"

namespace UIKit {

// The launch-options key of the URL the app was launched to open.
inline constexpr const char* UIApplicationLaunchOptionsURLKey = "UIApplicationLaunchOptionsURLKey";

class UIApplication;
namespace detail {
struct ApplicationHolds;
}

// An object that can restore state from a continued user activity (a view controller, typically).
class UIUserActivityRestoring {
public:
    virtual ~UIUserActivityRestoring() = default;
    virtual void restoreUserActivityState(const NSUserActivity& activity) = 0;
};

using RestorableObjects = std::vector<std::shared_ptr<UIUserActivityRestoring>>;
// Whoever continues an activity may call it with the objects that should restore it (or none).
using RestorationHandler = std::function<void(std::optional<RestorableObjects>)>;

// The application delegate protocol. The defaults are what the system assumes of a delegate that does not
// implement an operation.
class UIApplicationDelegate {
public:
    virtual ~UIApplicationDelegate() = default;

    virtual bool applicationDidFinishLaunchingWithOptions(
        UIApplication& application, const std::optional<Foundation::Dictionary>& launchOptions);
    virtual bool applicationOpenURL(UIApplication& application, const Foundation::URL& url,
                                    const Foundation::Dictionary& options);
    virtual bool applicationContinueUserActivity(UIApplication& application,
                                                 const NSUserActivity& userActivity,
                                                 const RestorationHandler& restorationHandler);

    // The delegate's window property, as the system reads and writes it.
    std::shared_ptr<UIWindow> window;
};

class UIApplication {
public:
    UIApplication();
    virtual ~UIApplication();
    UIApplication(const UIApplication&) = delete;
    UIApplication& operator=(const UIApplication&) = delete;

    // The application that UIApplicationMain made (a plain one before that).
    static UIApplication& sharedApplication();
    static void setSharedApplication(std::shared_ptr<UIApplication> application);

    std::shared_ptr<UIApplicationDelegate> delegate() const;
    void setDelegate(std::shared_ptr<UIApplicationDelegate> delegate);

    // On a device an app runs until the user or the system ends it. The stand-in system ends it once it has
    // delivered what its launch arguments asked for and nothing holds it open; a hold lasts as long as the
    // token. Tokens may be released on any thread.
    std::shared_ptr<void> holdOpen();
    bool isHeldOpen() const;
    // Called on the main queue whenever the last hold goes away.
    void setOnLastHoldReleased(std::function<void()> callback);

private:
    std::shared_ptr<UIApplicationDelegate> delegate_;
    std::shared_ptr<detail::ApplicationHolds> holds_;
};

// Who answered one of the stand-in system's deliveries (an opened URL, a continued activity), so that it can
// print that beside the answer. The stand-ins that handle a delivery note themselves; outside a delivery
// notes are dropped.
class HandlingReport {
public:
    static void begin();
    static std::vector<std::string> finish();
    static void noteHandledBy(std::string who);
};

}  // namespace UIKit
