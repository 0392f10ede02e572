#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/script-runtime/Runtime.h"
#include "platform/script-runtime/RuntimeFactoryDelegate.h"
#include "platform/uikit/UIView.h"

namespace ScriptRuntime {

// Makes and starts the script runtime. It does not own its delegate.
class RuntimeFactory {
public:
    explicit RuntimeFactory(std::shared_ptr<RuntimeFactoryDelegate> delegate) : delegate_(delegate) {}

    std::shared_ptr<RuntimeFactoryDelegate> delegate() const { return delegate_.lock(); }

    // Starts the runtime for the script module `moduleName`: asks the delegate for the bundle of a new
    // bridge, makes the native modules with the delegate's dependency provider, shows the root view in the
    // window and makes the window key and visible, writes the launch line to the device console and runs the
    // bundle:
    //   runtime started: module "<name>", bundle <url>|no bundle, window (<x>, <y>, <width>, <height>)|no
    //   window
    // A second start replaces (and tears down) the first runtime.
    void startRuntime(const std::string& moduleName, const std::shared_ptr<UIKit::UIWindow>& window,
                      const std::optional<Foundation::Dictionary>& launchOptions);

    std::shared_ptr<Runtime> runtime() const { return runtime_; }

private:
    std::weak_ptr<RuntimeFactoryDelegate> delegate_;
    std::shared_ptr<Runtime> runtime_;
};

}  // namespace ScriptRuntime
