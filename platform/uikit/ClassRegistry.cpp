/*
 * Keeps a process-wide, mutex-guarded map between classes and names, so the system can make an
 * application or a delegate from a class name. Registration looks the class up by type first: a
 * class already seen keeps its first name, and that name is what registerClass and
 * NSStringFromClass return.
 */
#include "platform/uikit/ClassRegistry.h"

#include <cxxabi.h>

#include <cstdlib>

namespace UIKit {

std::string unqualifiedClassName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    // Namespaces are C++'s; the platform's class names have none. Template arguments are kept whole.
    auto open = name.find('<');
    auto scope = name.rfind("::", open);
    if (scope != std::string::npos) name.erase(0, scope + 2);
    return name;
}

ClassRegistry& ClassRegistry::shared() {
    // Made once and never destroyed, so lookups still work during static destruction.
    static auto* registry = new ClassRegistry();
    return *registry;
}

std::string ClassRegistry::add(std::string name, Entry entry) {
    std::lock_guard lock(mutex_);
    if (auto known = byType_.find(entry.type); known != byType_.end()) return known->second;
    byType_.emplace(entry.type, name);
    byName_.insert_or_assign(name, std::move(entry));
    return name;
}

std::shared_ptr<UIApplicationDelegate> ClassRegistry::makeDelegate(std::string_view name) const {
    std::function<std::shared_ptr<UIApplicationDelegate>()> make;
    {
        std::lock_guard lock(mutex_);
        auto it = byName_.find(name);
        if (it == byName_.end()) return nullptr;
        // The factory is copied out and called after the lock is released. A constructor that
        // itself registers or looks up a class therefore does not block on this non-recursive
        // mutex.
        make = it->second.makeDelegate;
    }
    return make ? make() : nullptr;
}

std::shared_ptr<UIApplication> ClassRegistry::makeApplication(std::string_view name) const {
    std::function<std::shared_ptr<UIApplication>()> make;
    {
        std::lock_guard lock(mutex_);
        auto it = byName_.find(name);
        if (it == byName_.end()) return nullptr;
        make = it->second.makeApplication;
    }
    return make ? make() : nullptr;
}

}  // namespace UIKit
