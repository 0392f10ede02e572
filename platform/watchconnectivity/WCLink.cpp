/*
 * Implements the in-process link: each End forwards its session's calls to the shared WCLink,
 * tagged with its device, and the link routes each payload to the other device's session. Messages
 * either go through at once or fail. Contexts, user info and files are handed to an activated
 * peer, or else queued on that peer's Side until sessionDidActivate. While holdingFileTransfers is
 * set, files are parked in filesInFlight_ instead. One mutex guards the conditions, both sides and
 * the held files. Every callback into a session or sender, and every release that may be a
 * session's last, is collected in an After list and run only after the lock is dropped.
 */
#include "platform/watchconnectivity/WCLink.h"

#include <algorithm>

namespace WatchConnectivity {

namespace {
WCDevice counterpart(WCDevice device) { return device == WCDevice::phone ? WCDevice::watch : WCDevice::phone; }

// Work that must run after the link's lock is released: callbacks into sessions, and the last release of a
// session, whose destruction waits for its queue.
using After = std::vector<std::function<void()>>;
void run(After& after) {
    for (auto& action : after) action();
}
}  // namespace

// Each end holds a strong reference to the link, so the link lives as long as any end does. The
// link holds sessions only weakly, so a session that owns its end forms no cycle.
class WCLink::End final : public WCLinkEnd {
public:
    End(std::shared_ptr<WCLink> link, WCDevice device) : link_(std::move(link)), device_(device) {}

    WCDevice device() const override { return device_; }
    WCEndConditions conditions() const override { return link_->conditionsFor(device_); }
    void attach(std::weak_ptr<WCSession> session) override { link_->attach(device_, std::move(session)); }
    void sessionDidActivate() override { link_->sessionDidActivate(device_); }
    void send(WCPayload payload, WCSendFinished finished, WCReplyHandler reply) override {
        link_->send(device_, std::move(payload), std::move(finished), std::move(reply));
    }

private:
    std::shared_ptr<WCLink> link_;
    WCDevice device_;
};

// Built with new because the constructor is private, where make_shared cannot reach it. Owning the
// link through a shared_ptr is what lets end() call shared_from_this.
std::shared_ptr<WCLink> WCLink::create(WCLinkConditions conditions) {
    return std::shared_ptr<WCLink>(new WCLink(std::move(conditions)));
}

std::shared_ptr<WCLinkEnd> WCLink::end(WCDevice device) { return std::make_shared<End>(shared_from_this(), device); }

WCLinkConditions WCLink::conditions() const {
    std::lock_guard lock(mutex_);
    return conditions_;
}

// Both devices see the same paired and reachable flags, and counterpartInstalled reads
// watchAppInstalled for either device. Only support and the activation fields come from the
// device's own entry.
WCEndConditions WCLink::conditionsFor(WCDevice device) const {
    std::lock_guard lock(mutex_);
    const auto& own = device == WCDevice::phone ? conditions_.phone : conditions_.watch;
    WCEndConditions result;
    result.supported = own.supported;
    result.paired = conditions_.paired;
    result.counterpartInstalled = conditions_.watchAppInstalled;
    result.reachable = conditions_.reachable;
    result.activationOutcome = own.activationOutcome;
    result.activationError = own.activationError;
    result.activationDelay = own.activationDelay;
    return result;
}

void WCLink::update(const std::function<void(WCLinkConditions&)>& change) {
    After after;
    {
        std::lock_guard lock(mutex_);
        auto before = conditions_;
        change(conditions_);
        // Same rule as WCSession::isReachable. Example: with paired and installed true, reachable
        // going from false to true flips this, so reachability is reported. Clearing paired while
        // reachable is already false reports only a watch-state change.
        auto reachable = [](const WCLinkConditions& c) { return c.paired && c.watchAppInstalled && c.reachable; };
        bool reachability = reachable(before) != reachable(conditions_);
        bool watchState =
            before.paired != conditions_.paired || before.watchAppInstalled != conditions_.watchAppInstalled;
        if (reachability || watchState) {
            // Each session is locked now but called later; the lambda's strong reference keeps it
            // alive until run().
            for (auto* s : {&phone_, &watch_}) {
                if (auto session = s->session.lock()) {
                    after.push_back([session, reachability, watchState] {
                        session->linkConditionsDidChange(reachability, watchState);
                    });
                }
            }
        }
    }
    run(after);
}

void WCLink::attach(WCDevice device, std::weak_ptr<WCSession> session) {
    std::lock_guard lock(mutex_);
    side(device).session = std::move(session);
}

void WCLink::sessionDidActivate(WCDevice device) {
    After after;
    {
        std::lock_guard lock(mutex_);
        // The deque is moved out and cleared, so deliverOrKeep can queue into the same side again
        // if the session turns out not to be activated.
        auto waiting = std::move(side(device).pending);
        side(device).pending.clear();
        for (auto& pending : waiting) deliverOrKeep(device, std::move(pending), after);
    }
    run(after);
}

void WCLink::send(WCDevice from, WCPayload payload, WCSendFinished finished, WCReplyHandler reply) {
    After after;
    auto finish = [&after, &finished](std::optional<WCError::Code> code) {
        if (finished) after.push_back([f = std::move(finished), code] { f(code); });
    };
    {
        std::lock_guard lock(mutex_);
        auto to = counterpart(from);
        if (payload.kind == WCPayload::Kind::message) {
            auto peer = side(to).session.lock();
            // failingMessages is checked first, so it wins over an unreachable peer.
            if (conditions_.failingMessages) {
                finish(WCError::deliveryFailed);
            } else if (!conditions_.reachable || !peer ||
                       peer->activationState() != WCSessionActivationState::activated) {
                finish(WCError::notReachable);
            } else {
                // Called under the link's lock; receive stores the context or posts to the peer's
                // queue and does not call back into the link.
                peer->receive(std::move(payload), std::move(reply));
                finish(std::nullopt);
            }
            // Keeps the peer's reference alive until run(), so if it is the last one the session
            // is destroyed outside the lock.
            after.push_back([peer] {});
        } else if (payload.kind == WCPayload::Kind::file && conditions_.holdingFileTransfers) {
            // Files wait here with their finished callbacks until finishFileTransfers(), and are
            // not yet queued on the peer's side.
            filesInFlight_.emplace_back(to, Pending{std::move(payload), std::move(finished)});
        } else {
            deliverOrKeep(to, Pending{std::move(payload), std::move(finished)}, after);
        }
    }
    run(after);
}

void WCLink::deliverOrKeep(WCDevice to, Pending pending, std::vector<std::function<void()>>& after) {
    // The sender's finished callback runs only once the peer has received the payload. A kept
    // payload finishes later, when sessionDidActivate delivers it.
    auto peer = side(to).session.lock();
    if (peer && peer->activationState() == WCSessionActivationState::activated) {
        peer->receive(std::move(pending.payload), nullptr);
        after.push_back([peer, finished = std::move(pending.finished)] {
            if (finished) finished(std::nullopt);
        });
        return;
    }
    after.push_back([peer] {});
    auto& waiting = side(to).pending;
    // At most one context waits per side: earlier waiting contexts are dropped, and the newest
    // goes to the back, behind any user info or files queued before it.
    if (pending.payload.kind == WCPayload::Kind::applicationContext) {
        std::erase_if(waiting, [](const Pending& p) { return p.payload.kind == WCPayload::Kind::applicationContext; });
    }
    waiting.push_back(std::move(pending));
}

// Progress goes to every held file's transfer object; files sent while holdingFileTransfers was
// clear are not in this list.
void WCLink::setFileTransferProgress(double fractionCompleted, bool paused) {
    std::lock_guard lock(mutex_);
    for (auto& [to, pending] : filesInFlight_) {
        if (pending.payload.transfer) pending.payload.transfer->setProgress(fractionCompleted, paused);
    }
}

void WCLink::finishFileTransfers(std::optional<WCError::Code> error) {
    After after;
    {
        std::lock_guard lock(mutex_);
        // With an error, every held file's sender hears that code and the payload is discarded.
        // Without one, each file is delivered or queued as if just sent.
        auto files = std::move(filesInFlight_);
        filesInFlight_.clear();
        for (auto& [to, pending] : files) {
            if (error) {
                after.push_back([finished = std::move(pending.finished), error] {
                    if (finished) finished(error);
                });
            } else {
                deliverOrKeep(to, std::move(pending), after);
            }
        }
    }
    run(after);
}

// The session is taken under the lock but told only after the lock is released, so its own locking
// and posting happen outside the link's mutex.
void WCLink::deactivate(WCDevice device) {
    std::shared_ptr<WCSession> session;
    {
        std::lock_guard lock(mutex_);
        session = side(device).session.lock();
    }
    if (session) session->linkDidDeactivate();
}

}  // namespace WatchConnectivity
