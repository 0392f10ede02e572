#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/watchconnectivity/WCLinkEnd.h"
#include "platform/watchconnectivity/WCSession.h"

namespace WatchConnectivity {

// The state of the connection between a phone and its watch, as a test or a host sets it.
struct WCLinkConditions {
    struct Device {
        bool supported = true;
        WCSessionActivationState activationOutcome = WCSessionActivationState::activated;
        std::optional<WCError::Code> activationError;
        double activationDelay = 0;
    };
    Device phone;
    Device watch;
    bool paired = true;
    bool watchAppInstalled = true;  // and the phone app, seen from the watch
    bool reachable = true;
    bool failingMessages = false;      // immediate messages fail with deliveryFailed
    bool holdingFileTransfers = false;  // files stay in flight until finishFileTransfers()
};

// Joins a phone's and a watch's session in one process. What a session sends waits in the link until the session
// at the other end is activated (only the newest context waits); an immediate message needs that session now.
// Everything a session receives reaches its delegate on that session's queue.
class WCLink : public std::enable_shared_from_this<WCLink> {
public:
    static std::shared_ptr<WCLink> create(WCLinkConditions conditions = {});

    // The end that a session of `device` is created on (WCSession::create).
    std::shared_ptr<WCLinkEnd> end(WCDevice device);

    WCLinkConditions conditions() const;
    // Changes the conditions; activated sessions hear of a change of reachability, and the phone's of a change of
    // the watch's state (paired, app installed). `change` runs under the link's lock: it edits the conditions only.
    void update(const std::function<void(WCLinkConditions&)>& change);

    // Files in flight while holdingFileTransfers is set.
    void setFileTransferProgress(double fractionCompleted, bool paused = false);
    void finishFileTransfers(std::optional<WCError::Code> error = std::nullopt);

    // The device gives up its session (the user chose another watch).
    void deactivate(WCDevice device);

private:
    class End;
    struct Pending {
        WCPayload payload;
        WCSendFinished finished;
    };
    struct Side {
        std::weak_ptr<WCSession> session;
        std::deque<Pending> pending;
    };

    explicit WCLink(WCLinkConditions conditions) : conditions_(std::move(conditions)) {}
    WCEndConditions conditionsFor(WCDevice device) const;
    void attach(WCDevice device, std::weak_ptr<WCSession> session);
    void sessionDidActivate(WCDevice device);
    void send(WCDevice from, WCPayload payload, WCSendFinished finished, WCReplyHandler reply);
    // Lock held. Hands the payload to the session at `to`, or keeps it until that session activates.
    void deliverOrKeep(WCDevice to, Pending pending, std::vector<std::function<void()>>& after);
    Side& side(WCDevice device) { return device == WCDevice::phone ? phone_ : watch_; }

    mutable std::mutex mutex_;
    WCLinkConditions conditions_;
    Side phone_;
    Side watch_;
    std::vector<std::pair<WCDevice, Pending>> filesInFlight_;
};

}  // namespace WatchConnectivity
