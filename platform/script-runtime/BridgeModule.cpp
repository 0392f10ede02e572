/*
 * Adapts bridge modules to the runtime's NativeModule interface and keeps the process-wide list of
 * bridge module classes. Each runtime reads registeredBridgeModules and calls
 * makeBridgeNativeModule for each class. The adapter wires an emitter to an EventChannel when
 * made, queues calls on the shared method queue, and on invalidate closes the channel and lets go
 * of the module.
 */
#include "platform/script-runtime/BridgeModule.h"

#include <cstdint>

#include "platform/script-runtime/RuntimeLog.h"

namespace ScriptRuntime {

void EventEmitter::sendEventWithName(const std::string& name, Foundation::Value body) {
    // The channel is copied under the lock and used outside it, so sending does not hold up
    // setEventChannel; with no channel yet the event is dropped.
    std::shared_ptr<EventChannel> channel;
    {
        std::lock_guard lock(channelMutex_);
        channel = channel_;
    }
    if (channel) channel->send(name, std::move(body));
}

void EventEmitter::setEventChannel(std::shared_ptr<EventChannel> channel) {
    std::lock_guard lock(channelMutex_);
    channel_ = std::move(channel);
}

Foundation::DispatchQueue& bridgeMethodQueue() {
    static auto* queue = new Foundation::DispatchQueue("script-runtime.bridge-methods");
    return *queue;
}

namespace {

struct Registered {
    std::uint64_t id;
    BridgeModuleClass moduleClass;
};

std::mutex registryMutex;
std::vector<Registered>& registry() {
    static auto* list = new std::vector<Registered>();
    return *list;
}

class BridgeNativeModule : public NativeModule {
public:
    BridgeNativeModule(std::string name, std::shared_ptr<BridgeModule> module, const EventSink& events)
        : name_(std::move(name)), module_(std::move(module)) {
        // Only modules deriving from EventEmitter get a channel; other modules report no events.
        if (auto emitter = std::dynamic_pointer_cast<EventEmitter>(module_)) {
            events_ = emitter->supportedEvents();
            channel_ = std::make_shared<EventChannel>(name_, events_, events);
            emitter->setEventChannel(channel_);
        }
    }

    std::string name() const override { return name_; }
    std::vector<std::string> eventNames() const override { return events_; }

    std::vector<std::string> functionNames() const override {
        std::vector<std::string> names;
        if (auto module = current()) {
            for (auto& [name, method] : module->methods()) names.push_back(name);
        }
        return names;
    }

    void call(const std::string& function, Foundation::Array arguments,
              std::function<void(CallOutcome)> done) override {
        auto module = current();
        if (!module) {
            // After invalidate the module is gone, so calls reject instead of reaching a torn-down
            // object.
            done(CallOutcome::reject("E_INVALIDATED", name_ + " is no longer available"));
            return;
        }
        auto method = module->methods().find(function);
        if (method == module->methods().end()) {
            done(CallOutcome::reject("E_NO_FUNCTION", name_ + " has no function named " + function));
            return;
        }
        // The task keeps its own reference to the module, so the module lives until the method
        // returns even if invalidate runs meanwhile; the method is copied out of the map.
        bridgeMethodQueue().async([module, method = method->second, name = name_ + "." + function,
                                   arguments = std::move(arguments), done = std::move(done)] {
            try {
                method(arguments);
            } catch (const std::exception& e) {
                logError(name + " threw: " + e.what());
            }
            // The script gets a finished outcome also when the method threw; only std::exception
            // is caught and logged.
            done(CallOutcome::finished());
        });
    }

    void invalidate() override {
        if (channel_) channel_->close();
        std::shared_ptr<BridgeModule> module;
        {
            std::lock_guard lock(mutex_);
            // Taken out under the lock, so later calls see no module; the module's own invalidate
            // then runs outside the lock.
            module = std::move(module_);
        }
        if (module) module->invalidate();
        // The module is released here unless one of its methods is still running.
    }

private:
    std::shared_ptr<BridgeModule> current() const {
        std::lock_guard lock(mutex_);
        return module_;
    }

    const std::string name_;
    mutable std::mutex mutex_;
    std::shared_ptr<BridgeModule> module_;
    std::vector<std::string> events_;
    std::shared_ptr<EventChannel> channel_;
};

}  // namespace

Subscription registerBridgeModule(BridgeModuleClass moduleClass) {
    static std::uint64_t nextId = 1;
    std::uint64_t id;
    {
        std::lock_guard lock(registryMutex);
        id = nextId++;
        registry().push_back({id, std::move(moduleClass)});
    }
    return Subscription([id] {
        std::lock_guard lock(registryMutex);
        std::erase_if(registry(), [id](const Registered& r) { return r.id == id; });
    });
}

std::vector<BridgeModuleClass> registeredBridgeModules() {
    std::lock_guard lock(registryMutex);
    std::vector<BridgeModuleClass> out;
    for (auto& r : registry()) out.push_back(r.moduleClass);
    return out;
}

std::shared_ptr<NativeModule> makeBridgeNativeModule(const BridgeModuleClass& moduleClass,
                                                     const EventSink& events) {
    // A class with no factory, or a factory that returns null, yields no native module.
    auto module = moduleClass.make ? moduleClass.make() : nullptr;
    if (!module) return nullptr;
    return std::make_shared<BridgeNativeModule>(moduleClass.name, std::move(module), events);
}

}  // namespace ScriptRuntime
