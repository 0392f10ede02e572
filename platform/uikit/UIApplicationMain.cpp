#include "platform/uikit/UIApplicationMain.h"

#include <iostream>
#include <memory>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/ProcessInfo.h"
#include "platform/foundation/URL.h"
#include "platform/uikit/ClassRegistry.h"
#include "platform/uikit/DeviceConsole.h"
#include "platform/uikit/UIApplication.h"

namespace UIKit {

namespace {

struct Delivery {
    enum class Kind { openURL, continueActivity };
    Kind kind;
    std::string text;
};

struct SystemArguments {
    std::optional<std::string> bundlePath;
    std::vector<Delivery> deliveries;
};

SystemArguments readSystemArguments(const std::vector<std::string>& arguments) {
    SystemArguments out;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const auto& name = arguments[i];
        if (name != "--bundle" && name != "--open-url" && name != "--continue-activity") continue;
        if (i + 1 >= arguments.size()) {
            std::cerr << "UIApplicationMain: " << name << " needs a value\n";
            break;
        }
        const auto& value = arguments[++i];
        if (name == "--bundle") {
            out.bundlePath = value;
        } else if (name == "--open-url") {
            out.deliveries.push_back({Delivery::Kind::openURL, value});
        } else {
            out.deliveries.push_back({Delivery::Kind::continueActivity, value});
        }
    }
    return out;
}

std::string answer(bool handled, const std::vector<std::string>& handlers) {
    if (!handled) return "not handled";
    if (handlers.empty()) return "handled by the app delegate";
    std::string out = "handled by ";
    for (std::size_t i = 0; i < handlers.size(); ++i) out += (i ? ", " : "") + handlers[i];
    return out;
}

void deliverURL(UIApplication& application, UIApplicationDelegate* delegate, const std::string& text) {
    auto url = Foundation::URL::parse(text);
    if (!url) {
        DeviceConsole::writeLine("open-url " + text + " -> not a URL");
        return;
    }
    HandlingReport::begin();
    bool handled = delegate && delegate->applicationOpenURL(application, *url, Foundation::Dictionary{});
    auto handlers = HandlingReport::finish();
    DeviceConsole::writeLine("open-url " + url->absoluteString() + " -> " + answer(handled, handlers));
}

void deliverActivity(UIApplication& application, UIApplicationDelegate* delegate, const std::string& text) {
    auto colon = text.find(':');
    NSUserActivity activity(text.substr(0, colon));
    std::string line = "continue-activity " + activity.activityType();
    if (colon != std::string::npos && colon + 1 < text.size()) {
        auto urlText = text.substr(colon + 1);
        auto url = Foundation::URL::parse(urlText);
        if (!url) {
            DeviceConsole::writeLine(line + " " + urlText + " -> not a URL");
            return;
        }
        activity.setWebpageURL(url);
        line += " " + url->absoluteString();
    }
    // The system restores the objects it is handed; whoever continues the activity decides which.
    RestorationHandler restorationHandler = [activity](std::optional<RestorableObjects> objects) {
        if (!objects) return;
        for (auto& object : *objects) {
            if (object) object->restoreUserActivityState(activity);
        }
    };
    HandlingReport::begin();
    bool handled =
        delegate && delegate->applicationContinueUserActivity(application, activity, restorationHandler);
    auto handlers = HandlingReport::finish();
    DeviceConsole::writeLine(line + " -> " + answer(handled, handlers));
}

}  // namespace

int UIApplicationMain(int argc, char** argv, const std::optional<std::string>& principalClassName,
                      const std::optional<std::string>& delegateClassName) {
    auto& processInfo = Foundation::ProcessInfo::processInfo();
    processInfo.setArguments(argc, argv);
    auto system = readSystemArguments(processInfo.arguments());
    if (system.bundlePath) Foundation::Bundle::main().setBundlePath(*system.bundlePath);

    auto& registry = ClassRegistry::shared();
    auto application = principalClassName ? registry.makeApplication(*principalClassName)
                                          : std::make_shared<UIApplication>();
    if (!application) {
        std::cerr << "UIApplicationMain: no application class named \"" << *principalClassName << "\"\n";
        return 1;
    }
    std::shared_ptr<UIApplicationDelegate> delegate;
    if (delegateClassName) {
        delegate = registry.makeDelegate(*delegateClassName);
        if (!delegate) {
            std::cerr << "UIApplicationMain: no application delegate class named \"" << *delegateClassName
                      << "\"\n";
            return 1;
        }
    }
    application->setDelegate(delegate);
    UIApplication::setSharedApplication(application);

    auto& main = Foundation::DispatchQueue::main();
    // Both flags are touched on the main queue only.
    auto delivered = std::make_shared<bool>(false);
    std::weak_ptr<UIApplication> weakApplication = application;
    auto endIfDone = [weakApplication, delivered] {
        auto app = weakApplication.lock();
        if (*delivered && (!app || !app->isHeldOpen())) Foundation::DispatchQueue::main().stopMainLoop();
    };
    application->setOnLastHoldReleased(endIfDone);

    main.async([application, delegate] {
        if (delegate) delegate->applicationDidFinishLaunchingWithOptions(*application, std::nullopt);
    });
    for (const auto& delivery : system.deliveries) {
        main.async([application, delegate, delivery] {
            if (delivery.kind == Delivery::Kind::openURL) {
                deliverURL(*application, delegate.get(), delivery.text);
            } else {
                deliverActivity(*application, delegate.get(), delivery.text);
            }
        });
    }
    main.async([delivered, endIfDone] {
        *delivered = true;
        endIfDone();
    });
    main.runMainLoop();
    DeviceConsole::close();
    return 0;
}

}  // namespace UIKit
