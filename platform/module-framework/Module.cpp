/*
 * Connects framework modules to the script runtime. makeNativeModule builds a Module through its
 * ModuleClass, reads its definition once and wraps both in a FrameworkNativeModule. That wrapper
 * creates an event channel, hands it to the module and runs the create hook. Script calls are
 * found by name and run on the shared async queue, where they settle a Promise built around the
 * runtime's callback. invalidate, which the destructor also calls, drops the module reference,
 * closes the channel and runs the destroy hook, at most once.
 */
#include "platform/module-framework/Module.h"

#include "platform/script-runtime/RuntimeLog.h"

namespace Modules {

void Module::sendEvent(const std::string& name, Foundation::Dictionary body) {
    send(name, Foundation::Value(std::move(body)));
}

void Module::send(const std::string& name, Foundation::Value body) {
    // The pointer is copied under the lock and the send happens outside it, so a slow channel
    // never holds channelMutex_, and a concurrent setEventChannel cannot free the channel in the
    // middle of a send.
    std::shared_ptr<ScriptRuntime::EventChannel> channel;
    {
        std::lock_guard lock(channelMutex_);
        channel = channel_;
    }
    // Before setEventChannel the pointer is null and the event is dropped.
    if (channel) channel->send(name, std::move(body));
}

void Module::setEventChannel(std::shared_ptr<ScriptRuntime::EventChannel> channel) {
    std::lock_guard lock(channelMutex_);
    channel_ = std::move(channel);
}

Foundation::DispatchQueue& asyncFunctionQueue() {
    // The queue is never deleted, so it outlives other statics at exit; a function-local static is
    // initialized once even under concurrent first calls.
    static auto* queue = new Foundation::DispatchQueue("modules.async-functions");
    return *queue;
}

namespace {

// An empty hook is skipped. A std::exception is logged instead of propagated, so a failing create
// hook does not abort construction and a destroy hook does not throw out of the destructor.
void runHook(const std::function<void()>& hook, const std::string& what) {
    if (!hook) return;
    try {
        hook();
    } catch (const std::exception& e) {
        ScriptRuntime::logError(what + " failed: " + e.what());
    }
}

class FrameworkNativeModule : public ScriptRuntime::NativeModule {
public:
    FrameworkNativeModule(std::shared_ptr<Module> module, ModuleDefinition definition,
                          const ScriptRuntime::EventSink& events)
        : module_(std::move(module)),
          definition_(std::make_shared<const ModuleDefinition>(std::move(definition))),
          channel_(std::make_shared<ScriptRuntime::EventChannel>(definition_->moduleName(),
                                                                 definition_->eventNames(), events)) {
        // The channel is set before the create hook runs, so the hook can already send events.
        module_->setEventChannel(channel_);
        runHook(definition_->createHook(), definition_->moduleName() + " create hook");
    }

    // invalidate is idempotent, because it moves module_ out, so a runtime call followed by
    // destruction runs the destroy hook once.
    ~FrameworkNativeModule() override { invalidate(); }

    std::string name() const override { return definition_->moduleName(); }
    std::vector<std::string> eventNames() const override { return definition_->eventNames(); }
    std::vector<std::string> functionNames() const override {
        std::vector<std::string> names;
        for (auto& f : definition_->functions()) names.push_back(f.name);
        return names;
    }
    // The definition's constants function is re-run on every read.
    Foundation::Dictionary constants() override { return definition_->readConstants(); }

    void call(const std::string& function, Foundation::Array arguments,
              std::function<void(ScriptRuntime::CallOutcome)> done) override {
        const ModuleDefinition::Function* found = nullptr;
        // There is no break, so if two functions share a name, the last one registered is used.
        for (auto& f : definition_->functions()) {
            if (f.name == function) found = &f;
        }
        if (!found) {
            done(ScriptRuntime::CallOutcome::reject("E_NO_FUNCTION",
                                                    name() + " has no function named " + function));
            return;
        }
        std::shared_ptr<Module> module;
        {
            // invalidate may clear module_ on another thread, so the snapshot is taken under
            // mutex_.
            std::lock_guard lock(mutex_);
            module = module_;
        }
        if (!module) {
            done(ScriptRuntime::CallOutcome::reject("E_INVALIDATED", name() + " is no longer available"));
            return;
        }
        // The module and its definition travel with the block: a teardown meanwhile does not pull them away.
        asyncFunctionQueue().async([module, definition = definition_, found, arguments = std::move(arguments),
                                    done = std::move(done)] {
            // The promise wraps done; the body may settle it later from another thread.
            Promise promise(done);
            auto where = definition->moduleName() + "." + found->name;
            try {
                // found points into the captured definition's functions vector. The vector is
                // const and kept alive by the capture, so the pointer stays valid.
                found->invoke(arguments, promise);
            } catch (const ArgumentError& e) {
                promise.reject("E_ARGUMENTS", where + ": " + e.what());
            } catch (const Foundation::Error& e) {
                promise.reject(e);
            } catch (const std::exception& e) {
                promise.reject("E_EXCEPTION", where + ": " + e.what());
            }
        });
    }

    void invalidate() override {
        std::shared_ptr<Module> module;
        {
            std::lock_guard lock(mutex_);
            // Moving out under the lock lets only the first caller get a non-null module, so close
            // and the destroy hook run once and outside the lock.
            module = std::move(module_);
        }
        if (!module) return;
        channel_->close();
        runHook(definition_->destroyHook(), definition_->moduleName() + " destroy hook");
    }

private:
    // mutex_ guards only module_; definition_ and channel_ are set in the constructor and never
    // reassigned.
    std::mutex mutex_;
    std::shared_ptr<Module> module_;
    std::shared_ptr<const ModuleDefinition> definition_;
    std::shared_ptr<ScriptRuntime::EventChannel> channel_;
};

}  // namespace

std::shared_ptr<ScriptRuntime::NativeModule> makeNativeModule(const ModuleClass& moduleClass,
                                                              const ScriptRuntime::EventSink& events) {
    // A missing make function or a null result gives no native module.
    auto module = moduleClass.make ? moduleClass.make() : nullptr;
    if (!module) return nullptr;
    // The definition is read here once; only its constants function is called again later.
    auto definition = module->definition();
    return std::make_shared<FrameworkNativeModule>(std::move(module), std::move(definition), events);
}

}  // namespace Modules
