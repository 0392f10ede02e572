/*
 * Starts a script runtime for a module name. Any earlier runtime is torn down first, then a fresh
 * bridge gets its bundle URL from the delegate and a runtime is made with the delegate's
 * dependency provider. If a window is given, a root view is installed in it and shown. The launch
 * line is written to the device console before the engine runs. The delegate is held weakly: once
 * it has expired, the bridge gets no bundle and the runtime gets no provider.
 */
#include "platform/script-runtime/RuntimeFactory.h"

#include "platform/uikit/DeviceConsole.h"

namespace ScriptRuntime {

void RuntimeFactory::startRuntime(const std::string& moduleName,
                                  const std::shared_ptr<UIKit::UIWindow>& window,
                                  const std::optional<Foundation::Dictionary>& launchOptions) {
    // The old runtime is invalidated before the new one is made, so its modules are released and
    // its listeners removed first.
    if (runtime_) runtime_->invalidate();
    auto delegate = delegate_.lock();
    auto bridge = std::make_shared<Bridge>();
    // The delegate gets the bridge before the bridge has any URL, and its answer, which may be
    // nullopt, becomes the bundle URL.
    if (delegate) bridge->setBundleURL(delegate->sourceURLForBridge(*bridge));
    runtime_ = Runtime::make(
        {moduleName, window, launchOptions, bridge, delegate ? delegate->dependencyProvider() : nullptr});

    if (window) {
        auto controller = std::make_shared<UIKit::UIViewController>();
        controller->setView(std::make_shared<RootView>(moduleName));
        window->setRootViewController(controller);
        window->makeKeyAndVisible();
    }

    auto url = bridge->bundleURL();
    UIKit::DeviceConsole::writeLine("runtime started: module \"" + moduleName + "\", " +
                                    (url ? "bundle " + url->absoluteString() : std::string("no bundle")) +
                                    ", " +
                                    (window ? "window " + UIKit::describe(window->frame()) : "no window"));
    // This runs last because it returns only once the engine has started on the script thread.
    runtime_->run(makeScriptEngine());
}

}  // namespace ScriptRuntime
