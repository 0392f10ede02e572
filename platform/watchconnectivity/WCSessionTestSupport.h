/*
 * RecordingDelegate turns each WCSessionDelegate callback into an Event holding a name, a
 * dictionary body and an optional error code. It also tracks whether every callback ran on its
 * session's queue rather than on main. Callbacks arrive on session queues while tests read from
 * their own thread, so all state sits behind one mutex. settle() lets a test wait for callbacks
 * that sessions have queued.
 */
#pragma once

// Tests only: a delegate that records what its session tells it, and a way to wait for sessions' queues.

#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/watchconnectivity/WCSession.h"

namespace WatchConnectivity::Testing {

class RecordingDelegate : public WCSessionDelegate {
public:
    // body holds the callback's dictionary or values derived from it: the state as an int for
    // activation, and url plus optional metadata for files.
    struct Event {
        std::string name;
        Foundation::Dictionary body;
        std::optional<long> errorCode;
    };

    // Returns a copy taken under the lock, so tests can inspect it while callbacks keep appending.
    std::vector<Event> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (auto& event : events()) result.push_back(event.name);
        return result;
    }
    // Every callback so far ran on its session's queue.
    bool onSessionQueueOnly() const {
        std::lock_guard lock(mutex_);
        return onQueueOnly_;
    }
    // What a message that expects a reply is answered with.
    void setReply(Foundation::Dictionary reply) {
        std::lock_guard lock(mutex_);
        reply_ = std::move(reply);
    }

    void activationDidComplete(WCSession& s, WCSessionActivationState state,
                               const std::optional<Foundation::Error>& error) override {
        // The state is stored as an int so tests can compare it with
        // Value(static_cast<int>(state)).
        Foundation::Dictionary body{{"state", static_cast<int>(state)}};
        record(s, "activationDidComplete", body, error);
    }
    void sessionDidBecomeInactive(WCSession& s) override { record(s, "sessionDidBecomeInactive"); }
    void sessionDidDeactivate(WCSession& s) override { record(s, "sessionDidDeactivate"); }
    void sessionWatchStateDidChange(WCSession& s) override { record(s, "sessionWatchStateDidChange"); }
    void sessionReachabilityDidChange(WCSession& s) override { record(s, "sessionReachabilityDidChange"); }
    void didReceiveMessage(WCSession& s, const Foundation::Dictionary& m) override {
        record(s, "didReceiveMessage", m);
    }
    void didReceiveMessageWithReply(WCSession& s, const Foundation::Dictionary& m,
                                    const WCReplyHandler& reply) override {
        record(s, "didReceiveMessageWithReply", m);
        // The reply is copied under the lock and called after the lock is released, so whatever
        // the reply triggers does not run with mutex_ held.
        Foundation::Dictionary answer;
        {
            std::lock_guard lock(mutex_);
            answer = reply_;
        }
        reply(answer);
    }
    void didReceiveApplicationContext(WCSession& s, const Foundation::Dictionary& c) override {
        record(s, "didReceiveApplicationContext", c);
    }
    void didReceiveUserInfo(WCSession& s, const Foundation::Dictionary& u) override {
        record(s, "didReceiveUserInfo", u);
    }
    void didReceiveFile(WCSession& s, const WCSessionFile& f) override {
        Foundation::Dictionary body{{"url", f.fileURL.absoluteString()}};
        if (f.metadata) body.emplace("metadata", *f.metadata);
        record(s, "didReceiveFile", body);
    }
    void didFinishFileTransfer(WCSession& s, const WCSessionFileTransfer& t,
                               const std::optional<Foundation::Error>& error) override {
        record(s, "didFinishFileTransfer", {{"url", t.file().fileURL.absoluteString()}}, error);
    }
    void didFinishUserInfoTransfer(WCSession& s, const WCSessionUserInfoTransfer& t,
                                   const std::optional<Foundation::Error>& error) override {
        record(s, "didFinishUserInfoTransfer", t.userInfo(), error);
    }

private:
    void record(WCSession& s, std::string name, Foundation::Dictionary body = {},
                const std::optional<Foundation::Error>& error = std::nullopt) {
        // Checked before locking. It mirrors the delegate rule: the session's own queue, and never
        // main.
        bool onQueue = s.delegateQueue().isCurrent() && !Foundation::DispatchQueue::main().isCurrent();
        std::lock_guard lock(mutex_);
        // Once any callback runs off its queue, the flag stays false; a delegate that received
        // nothing reports true.
        onQueueOnly_ = onQueueOnly_ && onQueue;
        events_.push_back({std::move(name), std::move(body),
                           error ? std::optional<long>(error->code()) : std::nullopt});
    }

    mutable std::mutex mutex_;
    std::vector<Event> events_;
    Foundation::Dictionary reply_;
    bool onQueueOnly_ = true;
};

// Waits until the sessions' queues have run what was posted to them, including what one posted to another.
inline void settle(std::initializer_list<WCSession*> sessions) {
    // On a serial queue, an empty sync returns only after earlier blocks have run. Extra rounds
    // catch work that one queue posted to another after that queue was passed; chains longer than
    // three hops are not waited for.
    for (int round = 0; round < 3; ++round) {
        for (auto* session : sessions) session->delegateQueue().sync([] {});
    }
}

}  // namespace WatchConnectivity::Testing
