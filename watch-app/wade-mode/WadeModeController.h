#pragma once

#include <memory>
#include <optional>

#include "platform/coremotion/CMWaterSubmersionManager.h"
#include "platform/foundation/Date.h"
#include "platform/ui/ObservableObject.h"

// Turns what the water-submersion sensor reports into the fields the wade-mode screen draws, and sends the
// water temperature to the phone, at most one reading every 10 seconds. Callbacks may come on any thread; the
// fields change on the main queue only.
class WadeModeController final : public CoreMotion::CMWaterSubmersionManagerDelegate,
                                 public UI::ObservableObject,
                                 public std::enable_shared_from_this<WadeModeController> {
  public:
    static constexpr double streamInterval = 10.0;  // seconds between two readings sent to the phone

    WadeModeController() = default;

    // Published.
    const std::optional<double>& waterTempC() const { return waterTempC_; }
    const std::optional<double>& depthM() const { return depthM_; }
    bool submerged() const { return submerged_; }
    bool errored() const { return errored_; }  // never false again once set

    // The sensor manager whose delegate this is, kept for as long as the screen is shown. Main queue only.
    const std::shared_ptr<CoreMotion::CMWaterSubmersionManager>& manager() const { return manager_; }
    void setManager(std::shared_ptr<CoreMotion::CMWaterSubmersionManager> manager) {
        manager_ = std::move(manager);
    }
    // When the last water reading was handed to the watch link. Main queue only.
    Foundation::Date lastStreamedAt() const { return lastStreamedAt_; }

    void didUpdateEvent(CoreMotion::CMWaterSubmersionManager&,
                        const CoreMotion::CMWaterSubmersionEvent&) override;
    void didUpdateMeasurement(CoreMotion::CMWaterSubmersionManager&,
                              const CoreMotion::CMWaterSubmersionMeasurement&) override;
    void didUpdateTemperature(CoreMotion::CMWaterSubmersionManager&,
                              const CoreMotion::CMWaterTemperature&) override;
    void errorOccurred(CoreMotion::CMWaterSubmersionManager&, const Foundation::Error&) override;

  private:
    void streamTemperature(double tempC);

    UI::Published<std::optional<double>> waterTempC_{*this, "waterTempC"};
    UI::Published<std::optional<double>> depthM_{*this, "depthM"};
    UI::Published<bool> submerged_{*this, "submerged", false};
    UI::Published<bool> errored_{*this, "errored", false};
    std::shared_ptr<CoreMotion::CMWaterSubmersionManager> manager_;
    // The platform's distant past (0001-01-01 00:00 UTC), so that the first reading is always sent.
    Foundation::Date lastStreamedAt_{-62'135'596'800.0};
};
