/*
 * Drives a WaterSubmersionSensor by hand and checks what reaches delegates through
 * CMWaterSubmersionManager: each kind of report arrives in order on the manager's queue, nothing
 * arrives without a live delegate or from an unavailable sensor, and a manager released from
 * inside its own callback is destroyed. Reports are delivered asynchronously, so each test calls
 * settle() on the sensor before it reads what a Recorder holds. A last test checks Measurement
 * unit conversion.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/coremotion/CMWaterSubmersionManager.h"
#include "platform/coremotion/WaterSubmersionSensor.h"

namespace {

using namespace CoreMotion;
using Foundation::Date;
using Foundation::Measurement;
using Foundation::UnitLength;
using Foundation::UnitTemperature;

// Records each callback as a line, and whether all of them ran on the manager's queue.
class Recorder : public CMWaterSubmersionManagerDelegate {
  public:
    // Casts the state to its int, so by the enum's numbering 2 reads submerged and 1 notSubmerged.
    void didUpdateEvent(CMWaterSubmersionManager& m, const CMWaterSubmersionEvent& e) override {
        record(m, "event " + std::to_string(static_cast<int>(e.state)) + " at " + e.date.iso8601());
    }
    void didUpdateMeasurement(CMWaterSubmersionManager& m, const CMWaterSubmersionMeasurement& r) override {
        // A reading without a depth is recorded as "none"; std::to_string prints six decimals, so
        // 1.5 metres becomes "1.500000m".
        record(m, "measurement " +
                      (r.depth ? std::to_string(r.depth->value) + r.depth->unit.symbol() : "none") +
                      " state " + std::to_string(static_cast<int>(r.submersionState)));
    }
    void didUpdateTemperature(CMWaterSubmersionManager& m, const CMWaterTemperature& t) override {
        // Writes the temperature in the unit it was reported in, because nothing converts it on
        // the way to the delegate.
        record(m, "temperature " + std::to_string(t.temperature.value) + t.temperature.unit.symbol());
    }
    void errorOccurred(CMWaterSubmersionManager& m, const Foundation::Error& error) override {
        record(m, "error " + error.domain() + " " + std::to_string(error.code()));
    }

    // Returns a copy under the lock, because callbacks may still be appending from a manager's
    // queue.
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    bool onManagerQueueOnly() const { return onQueueOnly_; }

  private:
    void record(CMWaterSubmersionManager& m, std::string line) {
        // A callback counts as on the queue only if the manager's queue is current and main is
        // not.
        bool onQueue = m.delegateQueue().isCurrent() && !Foundation::DispatchQueue::main().isCurrent();
        if (!onQueue) onQueueOnly_ = false;
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    // Starts true and is only ever cleared, so one stray callback makes onManagerQueueOnly() false
    // for good.
    std::atomic<bool> onQueueOnly_{true};
};

TEST(CMWaterSubmersionManagerTest, DeliversEveryReportToTheDelegateOnTheManagersQueue) {
    // Pins Date::now() to a fixed clock, so the event's timestamp line is the same on each run.
    Foundation::ScopedClock clock(std::make_shared<Foundation::ManualClock>(1'750'000'000));
    auto sensor = std::make_shared<WaterSubmersionSensor>();
    auto manager = CMWaterSubmersionManager::create(sensor);
    auto delegate = std::make_shared<Recorder>();

    sensor->reportTemperature({14, UnitTemperature::celsius()});  // no delegate yet: not kept
    manager->setDelegate(delegate);
    sensor->reportEvent(CMWaterSubmersionState::submerged);
    sensor->reportMeasurement(Measurement<UnitLength>{1.5, UnitLength::meters()},
                              CMWaterSubmersionState::submerged);
    sensor->reportMeasurement(std::nullopt, CMWaterSubmersionState::notSubmerged);
    sensor->reportTemperature({57.2, UnitTemperature::fahrenheit()});
    // CMErrorNotAuthorized is 111 in the header's numbering, which is the code the last expected
    // line carries.
    sensor->reportError(Foundation::makeError(CMErrorDomain, CMErrorNotAuthorized, "not authorized"));
    // Blocks until the manager's queue has run all five deliveries; without it, lines() could be
    // read before they land.
    sensor->settle();

    // A single serial queue per manager keeps the callbacks in report order, and the temperature
    // reported before setDelegate is absent.
    EXPECT_EQ(delegate->lines(), (std::vector<std::string>{
                                     "event 2 at 2025-06-15T15:06:40Z",
                                     "measurement 1.500000m state 2",
                                     "measurement none state 1",
                                     "temperature 57.200000°F",
                                     "error CMErrorDomain 111",
                                 }));
    EXPECT_TRUE(delegate->onManagerQueueOnly());
}

TEST(CMWaterSubmersionManagerTest, NothingArrivesWithoutALiveDelegateOrFromAnUnavailableSensor) {
    auto sensor = std::make_shared<WaterSubmersionSensor>();
    // Two managers share one sensor, so each report from it fans out to both.
    auto cleared = CMWaterSubmersionManager::create(sensor);
    auto orphaned = CMWaterSubmersionManager::create(sensor);
    auto kept = std::make_shared<Recorder>();
    cleared->setDelegate(kept);
    // Setting nullptr clears the delegate, so kept stays alive but no longer receives anything.
    cleared->setDelegate(nullptr);
    orphaned->setDelegate(std::make_shared<Recorder>());  // held weakly: gone at once
    EXPECT_EQ(orphaned->delegate(), nullptr);

    auto absent = std::make_shared<WaterSubmersionSensor>(false);
    auto onAbsent = CMWaterSubmersionManager::create(absent);
    auto told = std::make_shared<Recorder>();
    onAbsent->setDelegate(told);

    // Neither manager of this sensor has a live delegate, so CMWaterSubmersionManager::deliver
    // drops the report before queueing anything.
    sensor->reportEvent(CMWaterSubmersionState::submerged);
    // An unavailable sensor returns before reaching any manager, even one that has a live
    // delegate.
    absent->reportTemperature({10, UnitTemperature::celsius()});
    // Settling first means a delivery that did get queued would show up in the checks below.
    sensor->settle();
    absent->settle();
    EXPECT_TRUE(kept->lines().empty());
    EXPECT_TRUE(told->lines().empty());

    // waterSubmersionAvailable() asks the device sensor, so swapping in the absent one flips the
    // answer.
    WaterSubmersionSensor::setDevice(absent);
    EXPECT_FALSE(CMWaterSubmersionManager::waterSubmersionAvailable());
    // nullptr installs a fresh available sensor rather than leaving the slot empty.
    WaterSubmersionSensor::setDevice(nullptr);
    EXPECT_TRUE(CMWaterSubmersionManager::waterSubmersionAvailable());
}

// A delegate that owns its manager and lets it go from inside a callback, as a screen that closes does.
class Owner : public CMWaterSubmersionManagerDelegate {
  public:
    // The manager is held strongly here while it holds this delegate only weakly, so the two form
    // no cycle; the test's owner pointer keeps the delegate alive.
    std::shared_ptr<CMWaterSubmersionManager> manager;
    void didUpdateEvent(CMWaterSubmersionManager&, const CMWaterSubmersionEvent&) override {}
    void didUpdateMeasurement(CMWaterSubmersionManager&, const CMWaterSubmersionMeasurement&) override {}
    void didUpdateTemperature(CMWaterSubmersionManager&, const CMWaterTemperature&) override {}
    // Drops the test's only reference, but the delivering block still holds its own strong one
    // until it ends.
    void errorOccurred(CMWaterSubmersionManager&, const Foundation::Error&) override { manager.reset(); }
};

// The destructor then runs on the manager's own queue and takes the branch that hands the queue to
// the global pool; the test finishes once the weak pointer expires.
TEST(CMWaterSubmersionManagerTest, AManagerReleasedInsideItsOwnCallbackWindsDown) {
    auto sensor = std::make_shared<WaterSubmersionSensor>();
    auto owner = std::make_shared<Owner>();
    owner->manager = CMWaterSubmersionManager::create(sensor);
    owner->manager->setDelegate(owner);
    std::weak_ptr<CMWaterSubmersionManager> weak = owner->manager;
    // errorOccurred is the only callback Owner acts on, so an error report is what triggers the
    // release.
    sensor->reportError(Foundation::makeError(CMErrorDomain, CMErrorUnknown, "unknown"));
    // The last reference goes at the end of the callback's block, on the manager's own queue.
    while (!weak.expired()) std::this_thread::yield();
}

TEST(MeasurementTest, ConvertsBetweenUnitsOfADimension) {
    struct Case {
        double value;
        UnitTemperature from, to;
        double expected;
    };
    // The cases cover a scale-and-offset conversion in both directions, the point where Celsius
    // and Fahrenheit agree, and shifts to and from kelvin.
    for (auto c : {Case{57.2, UnitTemperature::fahrenheit(), UnitTemperature::celsius(), 14},
                   Case{-40, UnitTemperature::celsius(), UnitTemperature::fahrenheit(), -40},
                   Case{0, UnitTemperature::celsius(), UnitTemperature::kelvin(), 273.15},
                   Case{300, UnitTemperature::kelvin(), UnitTemperature::celsius(), 26.85}}) {
        EXPECT_NEAR((Measurement<UnitTemperature>{c.value, c.from}.converted(c.to).value), c.expected, 1e-9)
            << c.value << c.from.symbol();
    }
    auto feet = Measurement<UnitLength>{10, UnitLength::feet()};
    EXPECT_NEAR(feet.converted(UnitLength::meters()).value, 3.048, 1e-12);
    // converted() replaces the unit as well as the value.
    EXPECT_EQ(feet.converted(UnitLength::meters()).unit, UnitLength::meters());
    EXPECT_EQ(feet.converted(UnitLength::feet()).value, 10);  // no round trip through metres
    EXPECT_NEAR(
        (Measurement<UnitLength>{150, UnitLength::centimeters()}.converted(UnitLength::meters()).value), 1.5,
        1e-12);
}

}  // namespace
