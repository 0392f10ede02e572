#pragma once

#include <concepts>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>

#include "platform/ui/Drawing.h"
#include "platform/ui/Environment.h"
#include "platform/ui/ObservableObject.h"
#include "platform/ui/View.h"

// A view's state lives outside the view value: the value is rebuilt by every drawing of its parent, while its
// state must last as long as the screen shows the view. Here the copies of a view value share their state, so
// the state lasts as long as the host keeps the value it installed. All of it is used on the main thread.

namespace UI {

// Read and write access to a value that someone else owns.
template <typename T>
class Binding {
  public:
    Binding(std::function<T()> get, std::function<void(T)> set, const void* identity = nullptr,
            std::shared_ptr<ObservableObject> source = nullptr)
        : get_(std::move(get)), set_(std::move(set)), identity_(identity), source_(std::move(source)) {}

    static Binding constant(T value) {
        return Binding([value] { return value; }, [](T) {});
    }

    T get() const { return get_(); }
    void set(T value) const { set_(std::move(value)); }
    // The same for every binding to one storage: what tells one presentation from another.
    const void* identity() const { return identity_; }
    // What a drawing observes when it reads the binding.
    const std::shared_ptr<ObservableObject>& source() const { return source_; }

  private:
    std::function<T()> get_;
    std::function<void(T)> set_;
    const void* identity_;
    std::shared_ptr<ObservableObject> source_;
};

// A value that a view owns; a change draws the screen again.
template <typename T>
class State {
  public:
    explicit State(T initial = T{}) : storage_(std::make_shared<Storage>(std::move(initial))) {}

    const T& wrappedValue() const { return storage_->value.get(); }
    // The value, for a body: the drawing that reads it is drawn again when it changes.
    const T& wrappedValue(const EnvironmentValues& environment) const {
        if (auto drawing = Drawing::in(environment)) drawing->read(storage_);
        return storage_->value.get();
    }
    void set(T value) const { storage_->value = std::move(value); }

    Binding<T> projectedValue() const {
        std::weak_ptr<Storage> weak = storage_;
        return Binding<T>(
            [weak] {
                auto storage = weak.lock();
                return storage ? storage->value.get() : T{};
            },
            [weak](T value) {
                if (auto storage = weak.lock()) storage->value = std::move(value);
            },
            storage_.get(), storage_);
    }

  private:
    struct Storage : ObservableObject {
        explicit Storage(T initial) : value(*this, "value", std::move(initial)) {}
        Published<T> value;
    };
    std::shared_ptr<Storage> storage_;
};

// A state object that a view owns: made the first time the view is drawn, and kept as long as the view.
template <typename T>
requires std::derived_from<T, ObservableObject>
class StateObject {
  public:
    explicit StateObject(std::function<std::shared_ptr<T>()> make)
        : storage_(std::make_shared<Storage>(Storage{std::move(make), nullptr})) {}

    const std::shared_ptr<T>& wrappedValue() const {
        if (!storage_->object) {
            storage_->object = storage_->make();
            storage_->make = nullptr;
        }
        return storage_->object;
    }
    // The object, for a body: the drawing that reads it is drawn again when the object changes.
    const std::shared_ptr<T>& wrappedValue(const EnvironmentValues& environment) const {
        const auto& object = wrappedValue();
        if (auto drawing = Drawing::in(environment)) drawing->read(object);
        return object;
    }

  private:
    struct Storage {
        std::function<std::shared_ptr<T>()> make;
        std::shared_ptr<T> object;
    };
    std::shared_ptr<Storage> storage_;
};

template <typename T>
const EnvironmentKey<std::shared_ptr<T>>& environmentObjectKey() {
    static const EnvironmentKey<std::shared_ptr<T>> key{
        std::string("ui.environmentObject.") + typeid(T).name(), nullptr};
    return key;
}

// Puts a state object into the environment of `content`'s subtree.
template <typename T>
requires std::derived_from<T, ObservableObject> View environmentObject(const View& content,
                                                                       std::shared_ptr<T> object) {
    return content.environment(environmentObjectKey<T>(), std::move(object));
}

// A state object that an ancestor put into the environment.
template <typename T>
requires std::derived_from<T, ObservableObject>
class EnvironmentObject {
  public:
    // The drawing that reads it is drawn again when the object changes. A view whose ancestors put no such
    // object in place is a programming error, which ends the process as on the platform.
    std::shared_ptr<T> wrappedValue(const EnvironmentValues& environment) const {
        auto object = environment[environmentObjectKey<T>()];
        if (!object) {
            std::fprintf(stderr, "No ObservableObject of type %s found in the environment.\n",
                         typeid(T).name());
            std::abort();
        }
        if (auto drawing = Drawing::in(environment)) drawing->read(object);
        return object;
    }
};

}  // namespace UI
