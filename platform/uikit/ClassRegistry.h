#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

#include "platform/uikit/UIApplication.h"

namespace UIKit {

// The unqualified name of a C++ class, as the runtime would report it ("AppDelegate").
std::string unqualifiedClassName(const std::type_info& type);

// The class registry: makes an object of a class from the class's name. A class is known from the first time
// it is registered or named (NSStringFromClass); the system makes the application and its delegate through
// here.
class ClassRegistry {
public:
    static ClassRegistry& shared();

    // Registers T under `name` (its class name when empty) and answers the name it is known by; a class that
    // is already known keeps its first name.
    template <typename T>
    std::string registerClass(std::string name = {}) {
        Entry entry{std::type_index(typeid(T)), {}, {}};
        if constexpr (std::is_base_of_v<UIApplicationDelegate, T> && std::is_default_constructible_v<T>) {
            entry.makeDelegate = [] { return std::shared_ptr<UIApplicationDelegate>(std::make_shared<T>()); };
        }
        if constexpr (std::is_base_of_v<UIApplication, T> && std::is_default_constructible_v<T>) {
            entry.makeApplication = [] { return std::shared_ptr<UIApplication>(std::make_shared<T>()); };
        }
        return add(name.empty() ? unqualifiedClassName(typeid(T)) : std::move(name), std::move(entry));
    }

    // nullptr when no class of that name is known or it is no delegate (no application).
    std::shared_ptr<UIApplicationDelegate> makeDelegate(std::string_view name) const;
    std::shared_ptr<UIApplication> makeApplication(std::string_view name) const;

private:
    struct Entry {
        std::type_index type;
        std::function<std::shared_ptr<UIApplicationDelegate>()> makeDelegate;
        std::function<std::shared_ptr<UIApplication>()> makeApplication;
    };
    std::string add(std::string name, Entry entry);

    mutable std::mutex mutex_;
    std::map<std::string, Entry, std::less<>> byName_;
    std::map<std::type_index, std::string> byType_;
};

// The name of a class as the registry reports it.
template <typename T>
std::string NSStringFromClass() {
    return ClassRegistry::shared().registerClass<T>();
}

}  // namespace UIKit
