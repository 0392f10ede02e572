#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/Value.h"
#include "platform/ui/ObservableObject.h"
#include "platform/watchconnectivity/WCSession.h"
#include "watch-app/session/NextBiteWindow.h"

// The watch's end of the link to the phone: turns each watch context into the fields the screens draw, and sends
// watch messages to the phone. One per process (shared), used by the main screen and wade mode.
class WatchSessionDelegate final : public WatchConnectivity::WCSessionDelegate,
                                   public UI::ObservableObject,
                                   public std::enable_shared_from_this<WatchSessionDelegate> {
public:
    // Created on first use, on the default session with the process's launch arguments; kept until exit.
    static std::shared_ptr<WatchSessionDelegate> shared();
    // The same object on a session of the caller's choosing (tests, hosts).
    static std::shared_ptr<WatchSessionDelegate> create(std::shared_ptr<WatchConnectivity::WCSession> session,
                                                        const std::vector<std::string>& launchArguments);

    // Published; written on the main queue only.
    const std::optional<double>& score() const { return score_; }
    const std::string& zoneName() const { return zoneName_; }
    const std::optional<NextBiteWindow>& nextWindow() const { return nextWindow_; }
    bool activeTrip() const { return activeTrip_; }
    const std::optional<Foundation::Date>& updatedAt() const { return updatedAt_; }
    bool hasData() const { return hasData_; }

    void activationDidComplete(WatchConnectivity::WCSession& session, WatchConnectivity::WCSessionActivationState,
                               const std::optional<Foundation::Error>&) override;
    void didReceiveApplicationContext(WatchConnectivity::WCSession&, const Foundation::Dictionary& context) override;

    // Immediate when the phone is reachable, else queued; dropped while the session is not activated. May be
    // called from any thread.
    void sendToPhone(const Foundation::Dictionary& message) const;
    void sendWaterReading(double tempC, std::optional<double> depthM) const;

private:
    explicit WatchSessionDelegate(std::shared_ptr<WatchConnectivity::WCSession> session);
    void start(const std::vector<std::string>& launchArguments);
    void applyContext(const Foundation::Dictionary& context);

    std::shared_ptr<WatchConnectivity::WCSession> session_;

    UI::Published<std::optional<double>> score_{*this, "score"};
    UI::Published<std::string> zoneName_{*this, "zoneName"};
    UI::Published<std::optional<NextBiteWindow>> nextWindow_{*this, "nextWindow"};
    UI::Published<bool> activeTrip_{*this, "activeTrip", false};
    UI::Published<std::optional<Foundation::Date>> updatedAt_{*this, "updatedAt"};
    UI::Published<bool> hasData_{*this, "hasData", false};
};
