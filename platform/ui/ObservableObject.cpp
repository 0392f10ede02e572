/*
 * Keeps observers in a mutex-guarded map keyed by increasing ids, held by shared_ptr. Each
 * Subscription's cancel callback holds only a weak_ptr to that map, so cancelling after the object
 * is destroyed does nothing. objectWillChange copies the current observers under the lock, then
 * calls them in id order after releasing it.
 */
#include "platform/ui/ObservableObject.h"

#include <vector>

namespace UI {

// Cancels the observer this subscription held before taking over the other's callback; the
// self-check stops self-assignment from cancelling itself.
ObservableObject::Subscription& ObservableObject::Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        cancel();
        cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
}

void ObservableObject::Subscription::cancel() {
    // The callback is cleared before it runs, so a second cancel, or the destructor after a
    // cancel, does nothing.
    if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
}

ObservableObject::ObservableObject() : observers_(std::make_shared<Observers>()) {}

ObservableObject::~ObservableObject() = default;

ObservableObject::Subscription ObservableObject::observe(Observer observer) {
    std::uint64_t id;
    {
        std::lock_guard lock(observers_->mutex);
        id = observers_->nextId++;
        observers_->byId.emplace(id, std::make_shared<Observer>(std::move(observer)));
    }
    return Subscription([weak = std::weak_ptr<Observers>(observers_), id] {
        if (auto observers = weak.lock()) {
            std::lock_guard lock(observers->mutex);
            observers->byId.erase(id);
        }
    });
}

void ObservableObject::objectWillChange(std::string_view field) {
    // Called without the lock held, so an observer may subscribe or unsubscribe while it is told.
    std::vector<std::shared_ptr<Observer>> current;
    {
        std::lock_guard lock(observers_->mutex);
        current.reserve(observers_->byId.size());
        for (auto& [id, observer] : observers_->byId) current.push_back(observer);
    }
    // Each observer is held by shared_ptr, so one that an earlier observer unsubscribes during
    // this loop stays alive and is still called in this round.
    for (auto& observer : current) (*observer)(field);
}

}  // namespace UI
