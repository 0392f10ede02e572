#pragma once

#include <string>
#include <vector>

#include "platform/module-framework/AppDelegateSubscriber.h"
#include "platform/module-framework/Module.h"
#include "platform/script-runtime/NativeModule.h"

namespace Modules {

// The app's generated module provider: the module classes and app-delegate subscriber classes of the
// libraries the app links, in the order they registered.
class ModuleProvider {
public:
    static std::vector<ModuleClass> getModuleClasses();
    static std::vector<SubscriberClass> getAppDelegateSubscribers();
};

// Registrations last as long as the returned subscription.
ScriptRuntime::Subscription registerModuleClass(ModuleClass moduleClass);
ScriptRuntime::Subscription registerAppDelegateSubscriber(SubscriberClass subscriberClass);

// How a library lists its module (or subscriber) with the provider, once, when its class loads:
//     static const Modules::RegisterModule<CompassModule> registration;
// An empty class name gives the C++ class name. An executable must link such a library whole, or the linker
// leaves the registration out.
template <typename T>
class RegisterModule {
public:
    explicit RegisterModule(std::string className = {})
        : subscription_(registerModuleClass(ModuleClass::of<T>(std::move(className)))) {}

private:
    ScriptRuntime::Subscription subscription_;
};

template <typename T>
class RegisterAppDelegateSubscriber {
public:
    explicit RegisterAppDelegateSubscriber(std::string className = {})
        : subscription_(registerAppDelegateSubscriber(SubscriberClass::of<T>(std::move(className)))) {}

private:
    ScriptRuntime::Subscription subscription_;
};

// Makes the framework's modules part of every script runtime whose dependency provider is made afterwards:
// the provider's module classes, created anew for each runtime. Idempotent.
void installModulePackage();

}  // namespace Modules
