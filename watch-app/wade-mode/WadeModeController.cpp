#include "watch-app/wade-mode/WadeModeController.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Measurement.h"
#include "watch-app/session/WatchSessionDelegate.h"

using CoreMotion::CMWaterSubmersionManager;
using Foundation::DispatchQueue;

// Each callback reads and converts its record on the sensor's thread and hands only plain values to the main
// queue, where the fields are written in the order the callbacks came.

void WadeModeController::didUpdateEvent(CMWaterSubmersionManager&,
                                        const CoreMotion::CMWaterSubmersionEvent& event) {
    bool submerged = event.state == CoreMotion::CMWaterSubmersionState::submerged;
    DispatchQueue::main().async([self = shared_from_this(), submerged] { self->submerged_ = submerged; });
}

void WadeModeController::didUpdateMeasurement(CMWaterSubmersionManager&,
                                              const CoreMotion::CMWaterSubmersionMeasurement& measurement) {
    std::optional<double> depthM;
    if (measurement.depth) depthM = measurement.depth->converted(Foundation::UnitLength::meters()).value;
    DispatchQueue::main().async([self = shared_from_this(), depthM] { self->depthM_ = depthM; });
}

void WadeModeController::didUpdateTemperature(CMWaterSubmersionManager&,
                                              const CoreMotion::CMWaterTemperature& temperature) {
    double tempC = temperature.temperature.converted(Foundation::UnitTemperature::celsius()).value;
    DispatchQueue::main().async([self = shared_from_this(), tempC] {
        // Stored first, so that a reading that is sent is the one on screen.
        self->waterTempC_ = tempC;
        self->streamTemperature(tempC);
    });
}

void WadeModeController::errorOccurred(CMWaterSubmersionManager&, const Foundation::Error&) {
    DispatchQueue::main().async([self = shared_from_this()] { self->errored_ = true; });
}

void WadeModeController::streamTemperature(double tempC) {
    auto now = Foundation::Date::now();
    // A clock set back makes the interval negative: nothing goes out until it has passed the last send by 10
    // s.
    if (now.timeIntervalSince(lastStreamedAt_) < streamInterval) return;
    lastStreamedAt_ = now;
    WatchSessionDelegate::shared()->sendWaterReading(tempC, depthM_.get());
}
