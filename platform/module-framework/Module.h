#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Value.h"
#include "platform/module-framework/ModuleDefinition.h"
#include "platform/script-runtime/NativeModule.h"
#include "platform/uikit/ClassRegistry.h"

namespace Modules {

// The base of the framework's modules. The framework makes one instance per script runtime, reads its
// definition once, runs the create hook, and runs the destroy hook when the runtime goes away.
class Module : public std::enable_shared_from_this<Module> {
public:
    virtual ~Module() = default;

    virtual ModuleDefinition definition() = 0;

    // Hands an event to the script; any thread. Dropped when the definition does not declare it, and once the
    // module's runtime is gone (or before the framework has created the module).
    void sendEvent(const std::string& name, Foundation::Dictionary body = {});
    // A record's body reaches the script with its fields in their order.
    template <Record R>
    void sendEvent(const std::string& name, const R& body) {
        send(name, toValue(body));
    }

    // The framework's: where the module's events go.
    void setEventChannel(std::shared_ptr<ScriptRuntime::EventChannel> channel);

private:
    void send(const std::string& name, Foundation::Value body);

    std::mutex channelMutex_;
    std::shared_ptr<ScriptRuntime::EventChannel> channel_;
};

// A module class as the module provider lists it.
struct ModuleClass {
    std::string className;
    std::function<std::shared_ptr<Module>()> make;

    template <typename T>
    static ModuleClass of(std::string className = {}) {
        return {className.empty() ? UIKit::unqualifiedClassName(typeid(T)) : std::move(className),
                [] { return std::shared_ptr<Module>(std::make_shared<T>()); }};
    }
};

// The queue that asynchronous functions run on.
Foundation::DispatchQueue& asyncFunctionQueue();

// Creates a module of `moduleClass` (definition read, create hook run) and gives the runtime's view of it;
// its events go to `events`. The runtime calls invalidate() when it goes away, which runs the destroy hook.
std::shared_ptr<ScriptRuntime::NativeModule> makeNativeModule(const ModuleClass& moduleClass,
                                                              const ScriptRuntime::EventSink& events);

}  // namespace Modules
