#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/foundation/Date.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Measurement.h"

namespace CoreMotion {

class WaterSubmersionSensor;

enum class CMWaterSubmersionState : int { unknown = 0, notSubmerged = 1, submerged = 2 };

// The error domain of the motion sensors, with the platform's numbering.
inline constexpr const char* CMErrorDomain = "CMErrorDomain";
enum CMErrorCode : long { CMErrorUnknown = 103, CMErrorNotAvailable = 109, CMErrorNotAuthorized = 111 };

// The watch went into or came out of the water.
struct CMWaterSubmersionEvent {
    Foundation::Date date;
    CMWaterSubmersionState state = CMWaterSubmersionState::unknown;
};

// One reading of the submersion sensor; the depth is absent when the sensor could not tell it.
struct CMWaterSubmersionMeasurement {
    Foundation::Date date;
    std::optional<Foundation::Measurement<Foundation::UnitLength>> depth;
    CMWaterSubmersionState submersionState = CMWaterSubmersionState::unknown;
};

struct CMWaterTemperature {
    Foundation::Date date;
    Foundation::Measurement<Foundation::UnitTemperature> temperature;
    Foundation::Measurement<Foundation::UnitTemperature> temperatureUncertainty;
};

class CMWaterSubmersionManager;

// Every callback runs on the manager's own serial queue, never on main.
class CMWaterSubmersionManagerDelegate {
  public:
    virtual ~CMWaterSubmersionManagerDelegate() = default;

    virtual void didUpdateEvent(CMWaterSubmersionManager& manager, const CMWaterSubmersionEvent& event) = 0;
    virtual void didUpdateMeasurement(CMWaterSubmersionManager& manager,
                                      const CMWaterSubmersionMeasurement& measurement) = 0;
    virtual void didUpdateTemperature(CMWaterSubmersionManager& manager,
                                      const CMWaterTemperature& temperature) = 0;
    virtual void errorOccurred(CMWaterSubmersionManager& manager, const Foundation::Error& error) = 0;
};

// Hands what the water-submersion sensor reports to its delegate. It delivers only while it has one: what the
// sensor reports before that, or after the delegate is cleared or gone, is not kept.
class CMWaterSubmersionManager : public std::enable_shared_from_this<CMWaterSubmersionManager> {
  public:
    // Whether this device has the sensor.
    static bool waterSubmersionAvailable();

    // A manager of the device's sensor, or (tests, hosts) of another one.
    static std::shared_ptr<CMWaterSubmersionManager> create();
    static std::shared_ptr<CMWaterSubmersionManager> create(std::shared_ptr<WaterSubmersionSensor> sensor);
    ~CMWaterSubmersionManager();
    CMWaterSubmersionManager(const CMWaterSubmersionManager&) = delete;
    CMWaterSubmersionManager& operator=(const CMWaterSubmersionManager&) = delete;

    // Held weakly, like the platform's delegate; nullptr clears it.
    void setDelegate(std::shared_ptr<CMWaterSubmersionManagerDelegate> delegate);
    std::shared_ptr<CMWaterSubmersionManagerDelegate> delegate() const;

    // Where the callbacks run; tests wait on it with sync().
    Foundation::DispatchQueue& delegateQueue() const { return *queue_; }

    // Called by the sensor: runs the callback on this manager's queue if the manager and its delegate still
    // exist then.
    void deliver(std::function<void(CMWaterSubmersionManager&, CMWaterSubmersionManagerDelegate&)> callback);

  private:
    CMWaterSubmersionManager();

    mutable std::mutex mutex_;
    std::weak_ptr<CMWaterSubmersionManagerDelegate> delegate_;
    std::shared_ptr<Foundation::DispatchQueue> queue_;
};

}  // namespace CoreMotion
