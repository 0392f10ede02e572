/*
 * Keeps the process-wide device sensor and, for each sensor, a list of the managers it feeds. Each
 * report is stamped, wrapped in a callback and handed to every live manager, which queues it for
 * its delegate. The list holds weak pointers, so a sensor never keeps a manager alive, and dead
 * entries are pruned whenever a new manager attaches.
 */
#include "platform/coremotion/WaterSubmersionSensor.h"

#include <algorithm>

namespace CoreMotion {

using Foundation::Date;

namespace {
std::mutex deviceMutex;
std::shared_ptr<WaterSubmersionSensor>& deviceSlot() {
    // Allocated once and never deleted, so the slot stays usable during static destruction; it
    // starts out holding an available sensor.
    static auto* slot = new std::shared_ptr<WaterSubmersionSensor>(std::make_shared<WaterSubmersionSensor>());
    return *slot;
}
}  // namespace

std::shared_ptr<WaterSubmersionSensor> WaterSubmersionSensor::device() {
    std::lock_guard lock(deviceMutex);
    return deviceSlot();
}

void WaterSubmersionSensor::setDevice(std::shared_ptr<WaterSubmersionSensor> sensor) {
    std::lock_guard lock(deviceMutex);
    // A null argument installs a fresh available sensor, so device() never returns null.
    deviceSlot() = sensor ? std::move(sensor) : std::make_shared<WaterSubmersionSensor>();
}

void WaterSubmersionSensor::attach(std::weak_ptr<CMWaterSubmersionManager> manager) {
    std::lock_guard lock(mutex_);
    // Pruning expired managers on each attach keeps the list from growing as managers come and go.
    std::erase_if(managers_, [](auto& m) { return m.expired(); });
    managers_.push_back(std::move(manager));
}

// Returns strong references and then releases the lock, so deliver() and settle() call into
// managers without holding this sensor's mutex.
std::vector<std::shared_ptr<CMWaterSubmersionManager>> WaterSubmersionSensor::managers() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<CMWaterSubmersionManager>> live;
    for (auto& weak : managers_)
        if (auto manager = weak.lock()) live.push_back(std::move(manager));
    return live;
}

void WaterSubmersionSensor::deliver(
    const std::function<void(CMWaterSubmersionManager&, CMWaterSubmersionManagerDelegate&)>& callback) {
    if (!available_) return;
    for (auto& manager : managers()) manager->deliver(callback);
}

void WaterSubmersionSensor::reportEvent(CMWaterSubmersionState state) {
    // The timestamp is taken when the report is made, not when the delegate runs.
    CMWaterSubmersionEvent event{Date::now(), state};
    deliver([event](CMWaterSubmersionManager& m, CMWaterSubmersionManagerDelegate& d) {
        d.didUpdateEvent(m, event);
    });
}

void WaterSubmersionSensor::reportMeasurement(
    std::optional<Foundation::Measurement<Foundation::UnitLength>> depth, CMWaterSubmersionState state) {
    CMWaterSubmersionMeasurement measurement{Date::now(), std::move(depth), state};
    deliver([measurement](CMWaterSubmersionManager& m, CMWaterSubmersionManagerDelegate& d) {
        d.didUpdateMeasurement(m, measurement);
    });
}

void WaterSubmersionSensor::reportTemperature(
    Foundation::Measurement<Foundation::UnitTemperature> temperature,
    Foundation::Measurement<Foundation::UnitTemperature> uncertainty) {
    CMWaterTemperature record{Date::now(), std::move(temperature), std::move(uncertainty)};
    deliver([record](CMWaterSubmersionManager& m, CMWaterSubmersionManagerDelegate& d) {
        d.didUpdateTemperature(m, record);
    });
}

void WaterSubmersionSensor::reportError(const Foundation::Error& error) {
    deliver([error](CMWaterSubmersionManager& m, CMWaterSubmersionManagerDelegate& d) {
        d.errorOccurred(m, error);
    });
}

void WaterSubmersionSensor::settle() const {
    // An empty sync block returns only after the serial queue has run every block queued before
    // it.
    for (auto& manager : managers()) manager->delegateQueue().sync([] {});
}

}  // namespace CoreMotion
