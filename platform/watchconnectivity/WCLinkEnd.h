#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/watchconnectivity/WCError.h"

namespace WatchConnectivity {

class WCSession;
class WCSessionFileTransfer;

enum class WCSessionActivationState : int { notActivated = 0, inactive = 1, activated = 2 };

enum class WCDevice { phone, watch };

// A file that crossed the link, with the metadata its sender gave.
struct WCSessionFile {
    Foundation::URL fileURL;
    std::optional<Foundation::Dictionary> metadata;
};

// What one session sees of its device and of the counterpart at this moment.
struct WCEndConditions {
    bool supported = true;
    bool paired = true;
    bool counterpartInstalled = true;
    bool reachable = true;
    WCSessionActivationState activationOutcome = WCSessionActivationState::activated;
    std::optional<WCError::Code> activationError;
    double activationDelay = 0;  // seconds between activate() and its completion
};

// One thing that travels from a session to its counterpart. Everything but `transfer` is plain data, so an end can
// carry it over a socket; `transfer` stays with the sender and shows a file's progress.
struct WCPayload {
    enum class Kind { message, userInfo, applicationContext, file };
    Kind kind = Kind::message;
    Foundation::Dictionary body;  // the message, user info or context
    std::optional<WCSessionFile> file;
    bool expectsReply = false;
    std::shared_ptr<WCSessionFileTransfer> transfer;
};

// Told once how a send ended: no code when the payload reached the counterpart.
using WCSendFinished = std::function<void(std::optional<WCError::Code>)>;
using WCReplyHandler = std::function<void(Foundation::Dictionary)>;

// A session's end of the connection to its counterpart. WCLink joins two ends in one process; an end that reaches
// the counterpart over a socket can take its place without the session noticing. Calls may come from any thread;
// an end never calls back into a session synchronously from attach() or sessionDidActivate().
class WCLinkEnd {
public:
    virtual ~WCLinkEnd() = default;

    virtual WCDevice device() const = 0;
    virtual WCEndConditions conditions() const = 0;
    // The session that receives what the counterpart sends through this end.
    virtual void attach(std::weak_ptr<WCSession> session) = 0;
    // The attached session has just activated: deliver what waited for it.
    virtual void sessionDidActivate() = 0;
    // `reply` is set only for a message that expects one.
    virtual void send(WCPayload payload, WCSendFinished finished, WCReplyHandler reply) = 0;
};

}  // namespace WatchConnectivity
