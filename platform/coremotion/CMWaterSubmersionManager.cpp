#include "platform/coremotion/CMWaterSubmersionManager.h"

#include "platform/coremotion/WaterSubmersionSensor.h"

namespace CoreMotion {

using Foundation::DispatchQueue;

bool CMWaterSubmersionManager::waterSubmersionAvailable() {
    return WaterSubmersionSensor::device()->isAvailable();
}

std::shared_ptr<CMWaterSubmersionManager> CMWaterSubmersionManager::create() {
    return create(WaterSubmersionSensor::device());
}

std::shared_ptr<CMWaterSubmersionManager> CMWaterSubmersionManager::create(
    std::shared_ptr<WaterSubmersionSensor> sensor) {
    auto manager = std::shared_ptr<CMWaterSubmersionManager>(new CMWaterSubmersionManager());
    if (sensor) sensor->attach(manager);
    return manager;
}

CMWaterSubmersionManager::CMWaterSubmersionManager()
    : queue_(std::make_shared<DispatchQueue>("coremotion.watersubmersion")) {}

CMWaterSubmersionManager::~CMWaterSubmersionManager() {
    // The last owner can let go inside one of this manager's own blocks, and a queue cannot join its own
    // thread: hand the queue to the task pool to wind down there.
    if (queue_->isCurrent()) DispatchQueue::global().async([queue = std::move(queue_)] {});
}

void CMWaterSubmersionManager::setDelegate(std::shared_ptr<CMWaterSubmersionManagerDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = delegate;
}

std::shared_ptr<CMWaterSubmersionManagerDelegate> CMWaterSubmersionManager::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

void CMWaterSubmersionManager::deliver(
    std::function<void(CMWaterSubmersionManager&, CMWaterSubmersionManagerDelegate&)> callback) {
    if (!delegate()) return;
    queue_->async([weak = weak_from_this(), callback = std::move(callback)] {
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->delegate()) callback(*self, *delegate);
    });
}

}  // namespace CoreMotion
