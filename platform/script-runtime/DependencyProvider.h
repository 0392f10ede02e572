#pragma once

#include <memory>
#include <vector>

#include "platform/script-runtime/NativeModule.h"

namespace ScriptRuntime {

// A library's native modules, made for each runtime that starts.
class ModulePackage {
public:
    virtual ~ModulePackage() = default;
    // The modules' events go to `events`.
    virtual std::vector<std::shared_ptr<NativeModule>> makeModules(const EventSink& events) = 0;
};

// Libraries that bring modules register their package (once; registering the same package again does
// nothing).
void registerModulePackage(std::shared_ptr<ModulePackage> package);
std::vector<std::shared_ptr<ModulePackage>> registeredModulePackages();

// Tells the runtime which packages of modules the app links.
class DependencyProvider {
public:
    virtual ~DependencyProvider() = default;
    virtual std::vector<std::shared_ptr<ModulePackage>> modulePackages() const = 0;
};

// The app's generated provider: the packages registered when it is made.
class GeneratedDependencyProvider : public DependencyProvider {
public:
    GeneratedDependencyProvider();
    std::vector<std::shared_ptr<ModulePackage>> modulePackages() const override { return packages_; }

private:
    std::vector<std::shared_ptr<ModulePackage>> packages_;
};

}  // namespace ScriptRuntime
