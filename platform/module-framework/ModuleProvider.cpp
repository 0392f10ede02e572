/*
 * Keeps two process-wide lists, one of module classes and one of app-delegate subscriber classes,
 * each in registration order behind its own mutex. Registering appends an entry under a fresh id
 * and returns a subscription that removes just that id, so two registrations of the same class
 * make two entries. The getters copy a list out under its lock. The framework package reads the
 * module classes each time a runtime asks for modules, so a class registered after
 * installModulePackage still reaches runtimes made later.
 */
#include "platform/module-framework/ModuleProvider.h"

#include <cstdint>
#include <mutex>

#include "platform/script-runtime/DependencyProvider.h"

namespace Modules {

namespace {

template <typename Class>
class Registry {
public:
    // Ids start at 1 and only grow, so cancelling one registration never removes another, even one
    // of the same class.
    ScriptRuntime::Subscription add(Class entry) {
        std::uint64_t id;
        {
            std::lock_guard lock(mutex_);
            id = nextId_++;
            entries_.push_back({id, std::move(entry)});
        }
        return ScriptRuntime::Subscription([this, id] {
            std::lock_guard lock(mutex_);
            std::erase_if(entries_, [id](const auto& e) { return e.first == id; });
        });
    }

    std::vector<Class> list() const {
        std::lock_guard lock(mutex_);
        std::vector<Class> out;
        for (auto& e : entries_) out.push_back(e.second);
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::uint64_t nextId_ = 1;
    std::vector<std::pair<std::uint64_t, Class>> entries_;
};

// Never destroyed: registrations made when classes load are undone while the process exits.
Registry<ModuleClass>& modules() {
    static auto* registry = new Registry<ModuleClass>();
    return *registry;
}

Registry<SubscriberClass>& subscribers() {
    static auto* registry = new Registry<SubscriberClass>();
    return *registry;
}

class FrameworkPackage : public ScriptRuntime::ModulePackage {
public:
    std::vector<std::shared_ptr<ScriptRuntime::NativeModule>> makeModules(
        const ScriptRuntime::EventSink& events) override {
        std::vector<std::shared_ptr<ScriptRuntime::NativeModule>> out;
        for (auto& moduleClass : ModuleProvider::getModuleClasses()) {
            // Module classes for which makeNativeModule gives no module are left out of this
            // runtime.
            if (auto module = makeNativeModule(moduleClass, events)) out.push_back(std::move(module));
        }
        return out;
    }
};

}  // namespace

std::vector<ModuleClass> ModuleProvider::getModuleClasses() {
    return modules().list();
}

std::vector<SubscriberClass> ModuleProvider::getAppDelegateSubscribers() {
    return subscribers().list();
}

ScriptRuntime::Subscription registerModuleClass(ModuleClass moduleClass) {
    return modules().add(std::move(moduleClass));
}

ScriptRuntime::Subscription registerAppDelegateSubscriber(SubscriberClass subscriberClass) {
    return subscribers().add(std::move(subscriberClass));
}

void installModulePackage() {
    // The package is made once, and registerModulePackage ignores a package it already holds, so
    // repeated calls add nothing.
    static const auto package = std::make_shared<FrameworkPackage>();
    ScriptRuntime::registerModulePackage(package);
}

}  // namespace Modules
