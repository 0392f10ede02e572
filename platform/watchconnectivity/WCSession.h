#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "platform/watchconnectivity/WCError.h"
#include "platform/watchconnectivity/WCLinkEnd.h"

namespace WatchConnectivity {

class WCSessionUserInfoTransfer {
public:
    explicit WCSessionUserInfoTransfer(Foundation::Dictionary userInfo) : userInfo_(std::move(userInfo)) {}

    const Foundation::Dictionary& userInfo() const { return userInfo_; }
    bool isTransferring() const { return transferring_; }
    void markFinished() { transferring_ = false; }

private:
    Foundation::Dictionary userInfo_;
    std::atomic<bool> transferring_{true};
};

class WCSessionFileTransfer {
public:
    struct Progress {
        double fractionCompleted = 0;
        bool isPaused = false;
    };

    explicit WCSessionFileTransfer(WCSessionFile file) : file_(std::move(file)) {}

    const WCSessionFile& file() const { return file_; }
    Progress progress() const;
    bool isTransferring() const;

    // Moved by the link end while the file travels.
    void setProgress(double fractionCompleted, bool paused);
    void markFinished(bool delivered);

private:
    WCSessionFile file_;
    mutable std::mutex mutex_;
    Progress progress_;
    bool transferring_ = true;
};

// The session's delegate. Every callback runs on the session's own serial queue, never on main; the defaults do
// nothing. Messages that expect a reply go to didReceiveMessageWithReply, the others to didReceiveMessage.
class WCSessionDelegate {
public:
    virtual ~WCSessionDelegate() = default;

    virtual void activationDidComplete(WCSession&, WCSessionActivationState,
                                       const std::optional<Foundation::Error>&) {}
    virtual void sessionDidBecomeInactive(WCSession&) {}
    virtual void sessionDidDeactivate(WCSession&) {}
    virtual void sessionWatchStateDidChange(WCSession&) {}
    virtual void sessionReachabilityDidChange(WCSession&) {}
    virtual void didReceiveMessage(WCSession&, const Foundation::Dictionary&) {}
    virtual void didReceiveMessageWithReply(WCSession&, const Foundation::Dictionary&, const WCReplyHandler&) {}
    virtual void didReceiveApplicationContext(WCSession&, const Foundation::Dictionary&) {}
    virtual void didReceiveUserInfo(WCSession&, const Foundation::Dictionary&) {}
    virtual void didReceiveFile(WCSession&, const WCSessionFile&) {}
    virtual void didFinishFileTransfer(WCSession&, const WCSessionFileTransfer&,
                                       const std::optional<Foundation::Error>&) {}
    virtual void didFinishUserInfoTransfer(WCSession&, const WCSessionUserInfoTransfer&,
                                           const std::optional<Foundation::Error>&) {}
};

// What the platform keeps for a session across launches of the app: the context it last sent and the one it last
// received. Hosts and tests may preset it.
class WCSessionStore {
public:
    Foundation::Dictionary applicationContext() const;
    void setApplicationContext(Foundation::Dictionary context);
    Foundation::Dictionary receivedApplicationContext() const;
    void setReceivedApplicationContext(Foundation::Dictionary context);

private:
    mutable std::mutex mutex_;
    Foundation::Dictionary sent_;
    Foundation::Dictionary received_;
};

// A watch-connectivity session: one per device in the app, reached through defaultSession(). Tests and hosts may
// also create sessions on ends of their own.
class WCSession : public std::enable_shared_from_this<WCSession> {
public:
    using ErrorHandler = std::function<void(const Foundation::Error&)>;

    // Largest encoded payloads the session accepts.
    static constexpr std::size_t maximumMessageSize = 64 * 1024;
    static constexpr std::size_t maximumApplicationContextSize = 256 * 1024;

    static std::shared_ptr<WCSession> create(std::shared_ptr<WCLinkEnd> end,
                                              std::shared_ptr<WCSessionStore> store = nullptr);
    ~WCSession();
    WCSession(const WCSession&) = delete;
    WCSession& operator=(const WCSession&) = delete;

    // This process's session. Unless a host installed one first, it is a phone's session with no watch paired.
    static std::shared_ptr<WCSession> defaultSession();
    // Hosts and tests: replaces the default; whoever already holds the old one keeps it.
    static void setDefaultSession(std::shared_ptr<WCSession> session);
    // Whether this device supports watch sessions at all (asked of the default session's device).
    static bool isSupported();
    bool supportsSessions() const;

    // Held weakly, like the platform's delegate.
    void setDelegate(std::shared_ptr<WCSessionDelegate> delegate);
    std::shared_ptr<WCSessionDelegate> delegate() const;

    // Completes later on the session's queue through activationDidComplete. A second call while activating or
    // activated does nothing.
    void activate();
    void activateSession() { activate(); }

    WCSessionActivationState activationState() const;
    // The flags read false until the session is activated.
    bool isPaired() const;
    bool isWatchAppInstalled() const;
    bool isReachable() const;

    Foundation::Dictionary applicationContext() const;
    Foundation::Dictionary receivedApplicationContext() const;
    // Fails with a WCError while not activated, without a counterpart (no watch paired, the app not installed on
    // it), for a value that is no property-list type, or when too large.
    void updateApplicationContext(const Foundation::Dictionary& context);

    // Either handler may be empty. Failures reach the error handler on the session's queue.
    void sendMessage(const Foundation::Dictionary& message, WCReplyHandler replyHandler, ErrorHandler errorHandler);
    // Transfers wait for the counterpart; without one (see updateApplicationContext) they end with the error.
    std::shared_ptr<WCSessionUserInfoTransfer> transferUserInfo(const Foundation::Dictionary& userInfo);
    std::shared_ptr<WCSessionFileTransfer> transferFile(const Foundation::URL& file,
                                                        std::optional<Foundation::Dictionary> metadata);
    std::vector<std::shared_ptr<WCSessionFileTransfer>> outstandingFileTransfers() const;

    WCDevice device() const { return end_->device(); }
    const std::shared_ptr<WCSessionStore>& store() const { return store_; }
    // Where the delegate's callbacks run; tests wait on it with sync().
    Foundation::DispatchQueue& delegateQueue() const { return *queue_; }

    // Called by the link end.
    void receive(WCPayload payload, WCReplyHandler reply);
    void linkConditionsDidChange(bool reachabilityChanged, bool watchStateChanged);
    // The device gave up this session (another watch was chosen): inactive, then deactivated.
    void linkDidDeactivate();

private:
    WCSession(std::shared_ptr<WCLinkEnd> end, std::shared_ptr<WCSessionStore> store);
    void completeActivation();
    // Runs a delegate callback on the session's queue, if the session and its delegate still exist.
    void post(std::function<void(WCSession&, WCSessionDelegate&)> callback);
    enum class Needs { anything, counterpart };
    std::optional<WCError::Code> checkPayload(const Foundation::Dictionary& payload, std::size_t limit,
                                              Needs needs) const;

    std::shared_ptr<WCLinkEnd> end_;
    std::shared_ptr<WCSessionStore> store_;
    std::shared_ptr<Foundation::DispatchQueue> queue_;

    mutable std::mutex mutex_;
    std::weak_ptr<WCSessionDelegate> delegate_;
    WCSessionActivationState state_ = WCSessionActivationState::notActivated;
    bool activating_ = false;
    std::vector<std::shared_ptr<WCSessionFileTransfer>> fileTransfers_;
};

}  // namespace WatchConnectivity
