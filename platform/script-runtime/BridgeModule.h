#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/script-runtime/NativeModule.h"
#include "platform/uikit/ClassRegistry.h"

namespace ScriptRuntime {

// A bridge module: a native object whose methods the script calls with its arguments. The methods
// return nothing to the script; they run one at a time on the bridge modules' method queue. The runtime makes
// one instance per runtime and releases it when the runtime goes away.
class BridgeModule {
public:
    using Method = std::function<void(const Foundation::Array& arguments)>;

    virtual ~BridgeModule() = default;

    const std::map<std::string, Method>& methods() const { return methods_; }
    // The runtime is going away.
    virtual void invalidate() {}

protected:
    void addMethod(std::string name, Method method) { methods_[std::move(name)] = std::move(method); }

private:
    std::map<std::string, Method> methods_;
};

// A bridge module that sends events to the script.
class EventEmitter : public BridgeModule {
public:
    virtual std::vector<std::string> supportedEvents() const = 0;

    // Hands an event to the script; any thread. Dropped when the name is not a supported event, when the
    // module belongs to no runtime (yet) or its runtime is gone.
    void sendEventWithName(const std::string& name, Foundation::Value body);

    void setEventChannel(std::shared_ptr<EventChannel> channel);

private:
    std::mutex channelMutex_;
    std::shared_ptr<EventChannel> channel_;
};

// The queue that bridge module methods run on.
Foundation::DispatchQueue& bridgeMethodQueue();

struct BridgeModuleClass {
    std::string name;
    std::function<std::shared_ptr<BridgeModule>()> make;
};

// Registered bridge module classes, in the order of registration; each runtime that starts makes one of each.
Subscription registerBridgeModule(BridgeModuleClass moduleClass);
std::vector<BridgeModuleClass> registeredBridgeModules();

// How a bridge module registers itself when its class loads:
//     static const ScriptRuntime::RegisterBridgeModule<Recorder> registration;
// An empty name gives the module its class name ("Recorder"). The registration lasts as long as this object.
template <typename T>
class RegisterBridgeModule {
public:
    explicit RegisterBridgeModule(std::string name = {})
        : subscription_(
              registerBridgeModule({name.empty() ? UIKit::unqualifiedClassName(typeid(T)) : std::move(name),
                                    [] { return std::shared_ptr<BridgeModule>(std::make_shared<T>()); }})) {}

private:
    Subscription subscription_;
};

// The runtime's view of a bridge module.
std::shared_ptr<NativeModule> makeBridgeNativeModule(const BridgeModuleClass& moduleClass,
                                                     const EventSink& events);

}  // namespace ScriptRuntime
