#pragma once

#include <memory>
#include <string>

#include "platform/watchconnectivity/WCLinkEnd.h"

namespace WatchConnectivity {

// A session's end of a link to the counterpart's session in another process, over a Unix-domain socket. The
// phone's end listens at the path (created owner-only; a socket left behind by an ended phone is replaced), the
// watch's end connects to it and tries again while no phone listens. One watch at a time: a second one is turned
// away.
//
// The counterpart is paired and its app installed; it is reachable while it is connected and its session is
// activated. Transfers (user info, files, the newest application context) wait until then and are finished when
// the counterpart's session has them; an immediate message in flight when the counterpart goes away fails with
// notReachable. A frame that cannot be read closes the connection with a message on standard error.
class WCSocketLinkEnd final : public WCLinkEnd {
public:
    // Throws Foundation::Error (POSIX domain) when the socket cannot be made: the path is too long, exists and
    // is no socket, or another phone listens there.
    static std::shared_ptr<WCSocketLinkEnd> open(WCDevice device, const std::string& path);
    ~WCSocketLinkEnd() override;
    WCSocketLinkEnd(const WCSocketLinkEnd&) = delete;
    WCSocketLinkEnd& operator=(const WCSocketLinkEnd&) = delete;

    WCDevice device() const override;
    WCEndConditions conditions() const override;
    void attach(std::weak_ptr<WCSession> session) override;
    void sessionDidActivate() override;
    void send(WCPayload payload, WCSendFinished finished, WCReplyHandler reply) override;

    // Ends the connection and the end's thread, and removes the phone's socket. Also run by the destructor.
    void close();

    struct State;

private:
    explicit WCSocketLinkEnd(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

}  // namespace WatchConnectivity
