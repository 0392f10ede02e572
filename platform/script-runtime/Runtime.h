#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/script-runtime/Bridge.h"
#include "platform/script-runtime/DependencyProvider.h"
#include "platform/script-runtime/NativeModule.h"
#include "platform/script-runtime/ScriptEngine.h"
#include "platform/uikit/UIView.h"

namespace ScriptRuntime {

class Runtime;

// The view the runtime shows in its window: the script draws into it.
class RootView : public UIKit::UIView {
public:
    explicit RootView(std::string moduleName) : moduleName_(std::move(moduleName)) {}
    const std::string& moduleName() const { return moduleName_; }

private:
    std::string moduleName_;
};

// One running script runtime: its bridge, its native modules and the script's side of them.
class Runtime : public std::enable_shared_from_this<Runtime> {
public:
    struct Configuration {
        std::string moduleName;
        std::shared_ptr<UIKit::UIWindow> window;
        std::optional<Foundation::Dictionary> launchOptions;
        std::shared_ptr<Bridge> bridge;
        std::shared_ptr<DependencyProvider> dependencyProvider;
    };

    // Makes the native modules: the bridge modules registered when their classes loaded, then those of the
    // dependency provider's packages. A module name met twice keeps its first module.
    static std::shared_ptr<Runtime> make(Configuration configuration);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    const std::string& moduleName() const { return configuration_.moduleName; }
    const std::shared_ptr<UIKit::UIWindow>& window() const { return configuration_.window; }
    const std::optional<Foundation::Dictionary>& launchOptions() const {
        return configuration_.launchOptions;
    }
    Bridge& bridge() const { return *configuration_.bridge; }
    const std::shared_ptr<DependencyProvider>& dependencyProvider() const {
        return configuration_.dependencyProvider;
    }

    // Reads the bundle the bridge names and starts the engine with it on the script thread; returns once the
    // engine has started. Without a readable bundle the engine starts without one and the runtime logs why
    // (error level).
    void run(std::unique_ptr<ScriptEngine> engine);

    // The script's side. Callable on any thread; every callback runs on the script thread.
    std::vector<std::string> moduleNames() const;
    // Read from the module each time; nullopt when there is no such module.
    std::optional<Foundation::Dictionary> constants(const std::string& module);
    void callFunction(const std::string& module, const std::string& function, Foundation::Array arguments,
                      std::function<void(CallOutcome)> done);
    std::future<CallOutcome> callFunction(const std::string& module, const std::string& function,
                                          Foundation::Array arguments = {});

    using EventListener = std::function<void(const std::string& module, const std::string& event,
                                             const Foundation::Value& body)>;
    // An empty module or event name listens to every module or event.
    Subscription addEventListener(std::string module, std::string event, EventListener listener);
    using URLListener = std::function<void(const Foundation::URL& url)>;
    // Links that the app is opened with (the linking manager's deliveries).
    Subscription addURLListener(URLListener listener);
    bool hasURLListeners() const;

    // Tears down: the modules are invalidated and released, listeners removed, later calls rejected. Main
    // thread.
    void invalidate();
    bool isValid() const { return valid_; }

    // The valid runtimes that listen for links, and the delivery of one link to a runtime's listeners
    // (returns once they have run).
    static std::vector<std::shared_ptr<Runtime>> runtimesListeningForURLs();
    void deliverURL(const Foundation::URL& url);

private:
    explicit Runtime(Configuration configuration);
    std::shared_ptr<NativeModule> module(const std::string& name) const;
    void dispatchEvent(const std::string& module, const std::string& event, const Foundation::Value& body);

    struct EventListenerEntry {
        std::string module;
        std::string event;
        EventListener listener;
    };

    Configuration configuration_;
    std::atomic<bool> valid_{true};
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<NativeModule>> modules_;
    std::map<std::uint64_t, EventListenerEntry> eventListeners_;
    std::map<std::uint64_t, URLListener> urlListeners_;
    std::uint64_t nextListenerId_ = 1;
    std::unique_ptr<ScriptEngine> engine_;
};

}  // namespace ScriptRuntime
