#pragma once

#include <any>
#include <map>
#include <string>

namespace UI {

// One value that the environment carries down a view tree, with the value a view reads when no ancestor set
// it. Keys are told apart by name, so each name stands for one type.
template <typename T>
struct EnvironmentKey {
    std::string name;
    T defaultValue;
};

// The values a view reads from its environment. The host sets them at the root; a view sets them for its
// subtree with View::environment.
class EnvironmentValues {
  public:
    template <typename T>
    T operator[](const EnvironmentKey<T>& key) const {
        auto it = values_.find(key.name);
        if (it == values_.end()) return key.defaultValue;
        if (auto value = std::any_cast<T>(&it->second)) return *value;
        return key.defaultValue;
    }

    template <typename T>
    void set(const EnvironmentKey<T>& key, T value) {
        values_[key.name] = std::move(value);
    }

  private:
    std::map<std::string, std::any, std::less<>> values_;
};

}  // namespace UI
