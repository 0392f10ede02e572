#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace UI {

// A state object that views observe. Each published field tells the observers that it is about to change and only
// then stores the new value, so an observer always sees the old value and schedules a redraw for the new one.
// Published fields are written on the main queue only; the object itself does not hand writes over.
class ObservableObject {
public:
    // Told the name of the published field that is about to change.
    using Observer = std::function<void(std::string_view field)>;

    // Keeps an observer registered; dropping it removes the observer.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
        Subscription& operator=(Subscription&& other) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { cancel(); }
        void cancel();

    private:
        friend class ObservableObject;
        explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
        std::function<void()> cancel_;
    };

    ObservableObject();
    virtual ~ObservableObject();
    ObservableObject(const ObservableObject&) = delete;
    ObservableObject& operator=(const ObservableObject&) = delete;

    [[nodiscard]] Subscription observe(Observer observer);

    // Announces a change to every observer, in the order they subscribed.
    void objectWillChange(std::string_view field = {});

private:
    struct Observers {
        std::mutex mutex;
        std::uint64_t nextId = 0;
        std::map<std::uint64_t, std::shared_ptr<Observer>> byId;
    };
    // Shared with the subscriptions, which may outlive the object.
    std::shared_ptr<Observers> observers_;
};

// A published field of an ObservableObject.
template <typename T>
class Published {
public:
    Published(ObservableObject& owner, std::string name, T initial = T{})
        : owner_(owner), name_(std::move(name)), value_(std::move(initial)) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    Published& operator=(T value) {
        owner_.objectWillChange(name_);
        value_ = std::move(value);
        return *this;
    }

    const T& get() const { return value_; }
    operator const T&() const { return value_; }
    const T& operator*() const { return value_; }
    const T* operator->() const { return &value_; }
    const std::string& name() const { return name_; }

private:
    ObservableObject& owner_;
    std::string name_;
    T value_;
};

}  // namespace UI
