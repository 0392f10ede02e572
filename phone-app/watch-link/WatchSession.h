#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "platform/watchconnectivity/WCSession.h"

// Owns the phone's default watch session for the script: activates it and turns its delegate callbacks into
// WatchLink events. One per process, made on first use and kept until exit, whatever happens to the module.
class WatchSession final : public WatchConnectivity::WCSessionDelegate,
                           public std::enable_shared_from_this<WatchSession> {
public:
    // Made and set up by the first caller; concurrent first callers get the same object.
    static std::shared_ptr<WatchSession> shared();

    // The session the functions read: the default session as of the last setup.
    std::shared_ptr<WatchConnectivity::WCSession> session() const;

    // Takes the default session, becomes its delegate and activates it; without watch support only says so on
    // standard output. Runs again after a deactivation.
    void setup();

    void activationDidComplete(WatchConnectivity::WCSession& session,
                               WatchConnectivity::WCSessionActivationState state,
                               const std::optional<Foundation::Error>& error) override;
    void sessionDidBecomeInactive(WatchConnectivity::WCSession& session) override;
    void sessionDidDeactivate(WatchConnectivity::WCSession& session) override;
    void sessionWatchStateDidChange(WatchConnectivity::WCSession& session) override;
    void sessionReachabilityDidChange(WatchConnectivity::WCSession& session) override;
    void didReceiveMessage(WatchConnectivity::WCSession& session,
                           const Foundation::Dictionary& message) override;
    void didReceiveFile(WatchConnectivity::WCSession& session,
                        const WatchConnectivity::WCSessionFile& file) override;
    void didFinishFileTransfer(WatchConnectivity::WCSession& session,
                               const WatchConnectivity::WCSessionFileTransfer& transfer,
                               const std::optional<Foundation::Error>& error) override;
    void didReceiveApplicationContext(WatchConnectivity::WCSession& session,
                                      const Foundation::Dictionary& context) override;

private:
    WatchSession();

    // setup() runs on the session's queue after a deactivation while the functions read on theirs.
    mutable std::mutex mutex_;
    std::shared_ptr<WatchConnectivity::WCSession> session_;
};
