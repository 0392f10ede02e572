#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/coremotion/CMWaterSubmersionManager.h"

namespace CoreMotion {

// The watch's water-submersion sensor, driven by a test or a host. Each report is stamped with the current
// time and reaches every manager of the sensor that has a delegate, on that manager's queue. A sensor that is
// not available reports nothing.
class WaterSubmersionSensor {
  public:
    explicit WaterSubmersionSensor(bool available = true) : available_(available) {}

    // The sensor of the device this process runs on; hosts and tests may replace it.
    static std::shared_ptr<WaterSubmersionSensor> device();
    static void setDevice(std::shared_ptr<WaterSubmersionSensor> sensor);

    bool isAvailable() const { return available_; }

    void reportEvent(CMWaterSubmersionState state);
    void reportMeasurement(std::optional<Foundation::Measurement<Foundation::UnitLength>> depth,
                           CMWaterSubmersionState state);
    void reportTemperature(Foundation::Measurement<Foundation::UnitTemperature> temperature,
                           Foundation::Measurement<Foundation::UnitTemperature> uncertainty = {
                               0, Foundation::UnitTemperature::celsius()});
    void reportError(const Foundation::Error& error);

    // Waits until every manager's queue has run what was reported so far.
    void settle() const;

  private:
    friend class CMWaterSubmersionManager;
    void attach(std::weak_ptr<CMWaterSubmersionManager> manager);
    void deliver(
        const std::function<void(CMWaterSubmersionManager&, CMWaterSubmersionManagerDelegate&)>& callback);
    std::vector<std::shared_ptr<CMWaterSubmersionManager>> managers() const;

    const bool available_;
    mutable std::mutex mutex_;
    std::vector<std::weak_ptr<CMWaterSubmersionManager>> managers_;
};

}  // namespace CoreMotion
