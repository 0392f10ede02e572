/*
 * Holds the process-wide list of module packages, with duplicates by pointer and null left out.
 * registeredModulePackages hands out a copy, and GeneratedDependencyProvider takes that copy once
 * when made, so it never sees packages registered afterwards.
 */
#include "platform/script-runtime/DependencyProvider.h"

#include <algorithm>
#include <mutex>

namespace ScriptRuntime {

namespace {
std::mutex packagesMutex;
std::vector<std::shared_ptr<ModulePackage>>& packages() {
    static auto* list = new std::vector<std::shared_ptr<ModulePackage>>();
    return *list;
}
}  // namespace

void registerModulePackage(std::shared_ptr<ModulePackage> package) {
    if (!package) return;
    std::lock_guard lock(packagesMutex);
    auto& list = packages();
    if (std::find(list.begin(), list.end(), package) == list.end()) list.push_back(std::move(package));
}

std::vector<std::shared_ptr<ModulePackage>> registeredModulePackages() {
    std::lock_guard lock(packagesMutex);
    return packages();
}

GeneratedDependencyProvider::GeneratedDependencyProvider() : packages_(registeredModulePackages()) {}

}  // namespace ScriptRuntime
