/*
 * Runs pairs of sessions over one in-process link through activation, condition changes,
 * deactivation, application context, messages, user info, file transfers, the default session and
 * release from inside a callback. Each test builds a Pair, whose two sessions sit on the two ends
 * of one WCLink and report to RecordingDelegates. Link conditions, given at construction or
 * changed later through update(), choose the outcome each test expects. Delegate callbacks and
 * error handlers arrive asynchronously on the sessions' queues, so results are read only after
 * settle() has drained both queues. Table tests loop over cases under SCOPED_TRACE so that a
 * failure names its case.
 */
#include "platform/watchconnectivity/WCSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/watchconnectivity/WCLink.h"
#include "platform/watchconnectivity/WCSessionTestSupport.h"

using namespace WatchConnectivity;
using Foundation::Dictionary;
using Foundation::Value;
using Testing::RecordingDelegate;
using Testing::settle;
using State = WCSessionActivationState;

namespace {

// The delegate members are initialized before the constructor body runs, so setDelegate receives
// live objects; because sessions hold delegates weakly, Pair's own shared_ptrs are what keep them
// alive.
struct Pair {
    explicit Pair(WCLinkConditions conditions = {}) : link(WCLink::create(std::move(conditions))) {
        phone = WCSession::create(link->end(WCDevice::phone));
        watch = WCSession::create(link->end(WCDevice::watch));
        phone->setDelegate(phoneDelegate);
        watch->setDelegate(watchDelegate);
    }
    // Both activations are posted before a single wait, so either side may finish first.
    void activateBoth() {
        phone->activate();
        watch->activate();
        wait();
    }
    // Both queues are settled together because work on one side, such as a send, posts follow-up
    // work to the other.
    void wait() { settle({phone.get(), watch.get()}); }

    std::shared_ptr<WCLink> link;
    std::shared_ptr<WCSession> phone;
    std::shared_ptr<WCSession> watch;
    std::shared_ptr<RecordingDelegate> phoneDelegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<RecordingDelegate> watchDelegate = std::make_shared<RecordingDelegate>();
};

// A single string of the given length; the tests expect a length equal to a limit to be refused
// and 64 less to pass.
Dictionary bigDictionary(std::size_t bytes) { return {{"blob", std::string(bytes, 'x')}}; }

}  // namespace

// Only the watch is activated, so each case's outcome comes from the watch's own link conditions.
TEST(WCSession, ActivationCompletesOnTheSessionQueueWithTheLinksOutcome) {
    struct Case {
        const char* name;
        std::function<void(WCLinkConditions&)> setUp;
        State state;
        std::optional<long> errorCode;
    };
    const std::vector<Case> cases = {
        {"activated", [](WCLinkConditions&) {}, State::activated, std::nullopt},
        {"failed", [](WCLinkConditions& c) {
             c.watch.activationOutcome = State::notActivated;
             c.watch.activationError = WCError::genericError;
         }, State::notActivated, WCError::genericError},
        {"unsupported", [](WCLinkConditions& c) { c.watch.supported = false; }, State::notActivated,
         WCError::sessionNotSupported},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WCLinkConditions conditions;
        c.setUp(conditions);
        Pair pair(conditions);
        EXPECT_FALSE(pair.watch->isReachable());  // nothing reads true before activation
        pair.watch->activate();
        pair.wait();
        EXPECT_EQ(pair.watch->activationState(), c.state);
        auto events = pair.watchDelegate->events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].name, "activationDidComplete");
        EXPECT_EQ(events[0].body.at("state"), Value(static_cast<int>(c.state)));
        EXPECT_EQ(events[0].errorCode, c.errorCode);
        EXPECT_TRUE(pair.watchDelegate->onSessionQueueOnly());
        // isPaired follows activation here: true for the activated case, false for both failures.
        EXPECT_EQ(pair.watch->isPaired(), c.state == State::activated);
        if (c.state == State::activated) {
            pair.watch->activate();  // already activated: nothing more happens
            pair.wait();
            EXPECT_EQ(pair.watchDelegate->events().size(), 1u);
        }
    }
}

// With a delay this large, settling returns before activation can end, so the state stays
// notActivated and no callback has been delivered.
TEST(WCSession, ActivationWaitsForTheLinksDelay) {
    WCLinkConditions conditions;
    conditions.watch.activationDelay = 3600;
    Pair pair(conditions);
    pair.watch->activate();
    pair.wait();
    EXPECT_EQ(pair.watch->activationState(), State::notActivated);
    EXPECT_TRUE(pair.watchDelegate->events().empty());
}

TEST(WCSession, FlagsFollowTheLinkAndItsChangesReachTheDelegates) {
    Pair pair;
    pair.activateBoth();
    EXPECT_TRUE(pair.phone->isPaired());
    EXPECT_TRUE(pair.phone->isWatchAppInstalled());
    EXPECT_TRUE(pair.watch->isReachable());

    // Two separate updates; each delegate should see one callback per kind of change.
    pair.link->update([](WCLinkConditions& c) { c.reachable = false; });
    pair.link->update([](WCLinkConditions& c) { c.watchAppInstalled = false; });  // already unreachable
    pair.wait();
    EXPECT_FALSE(pair.phone->isReachable());
    EXPECT_FALSE(pair.phone->isWatchAppInstalled());
    using Names = std::vector<std::string>;
    // Reachability and the app-installed flag each produce one callback on the phone, in the order
    // the updates were made.
    EXPECT_EQ(pair.phoneDelegate->names(),
              (Names{"activationDidComplete", "sessionReachabilityDidChange", "sessionWatchStateDidChange"}));
    // Only the phone hears of the watch's state.
    EXPECT_EQ(pair.watchDelegate->names(), (Names{"activationDidComplete", "sessionReachabilityDidChange"}));
}

TEST(WCSession, DeactivationPassesThroughInactiveAndAllowsAnotherActivation) {
    Pair pair;
    pair.activateBoth();
    // Hold the phone's queue so the inactive state can be seen before the deactivation runs.
    std::promise<void> release;
    // The blocker is posted before deactivate, so the callbacks deactivate queues must wait behind
    // it.
    pair.phone->delegateQueue().async([held = release.get_future().share()] { held.wait(); });
    pair.link->deactivate(WCDevice::phone);
    // The state already reads inactive while the queue is held, and while inactive
    // updateApplicationContext throws sessionInactive.
    EXPECT_EQ(pair.phone->activationState(), State::inactive);
    try {
        pair.phone->updateApplicationContext({{"a", 1}});
        ADD_FAILURE() << "accepted while inactive";
    } catch (const WCError& error) {
        EXPECT_EQ(error.code(), WCError::sessionInactive);
    }
    // Releasing the queue lets sessionDidBecomeInactive and then sessionDidDeactivate run;
    // afterwards the state is notActivated and activate() works again.
    release.set_value();
    pair.wait();
    EXPECT_EQ(pair.phone->activationState(), State::notActivated);
    pair.phone->activate();
    pair.wait();
    EXPECT_EQ(pair.phone->activationState(), State::activated);
    EXPECT_EQ(pair.phoneDelegate->names(),
              (std::vector<std::string>{"activationDidComplete", "sessionDidBecomeInactive", "sessionDidDeactivate",
                                        "activationDidComplete"}));
}

// Each case is expected to throw a WCError with the platform's domain, a code and a non-empty
// description.
TEST(WCSession, UpdateApplicationContextRefusesWithThePlatformsErrors) {
    struct Case {
        const char* name;
        bool activate;
        Dictionary context;
        long code;
    };
    const std::vector<Case> cases = {
        {"not activated", false, {{"a", 1}}, WCError::sessionNotActivated},
        {"null inside", true, {{"a", Foundation::Array{Dictionary{{"b", nullptr}}}}}, WCError::payloadUnsupportedTypes},
        {"too large", true, bigDictionary(WCSession::maximumApplicationContextSize), WCError::payloadTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pair pair;
        if (c.activate) pair.activateBoth();
        try {
            pair.phone->updateApplicationContext(c.context);
            ADD_FAILURE() << "accepted";
        } catch (const WCError& error) {
            EXPECT_EQ(error.domain(), "WCErrorDomain");
            EXPECT_EQ(error.code(), c.code);
            EXPECT_FALSE(error.localizedDescription().empty());
        }
        // A refused update must leave the sent context as it was, here empty.
        EXPECT_TRUE(pair.phone->applicationContext().empty());
    }
    // Just under the limit passes.
    Pair pair;
    pair.activateBoth();
    EXPECT_NO_THROW(pair.phone->updateApplicationContext(bigDictionary(WCSession::maximumApplicationContextSize - 64)));
}

// The phone activates alone, so its contexts have no active counterpart to reach.
TEST(WCSession, ApplicationContextReachesTheCounterpartAndOnlyTheNewestWaitsForIt) {
    Pair pair;
    pair.phone->activate();
    pair.wait();
    pair.phone->updateApplicationContext({{"n", 1}});
    pair.phone->updateApplicationContext({{"n", 2}});
    // The sent context changes at once, before any delivery.
    EXPECT_EQ(pair.phone->applicationContext(), (Dictionary{{"n", 2}}));
    pair.wait();
    EXPECT_TRUE(pair.watchDelegate->events().empty());  // the watch has not activated yet

    pair.watch->activate();
    pair.wait();
    // On activation the watch receives only the newest context, {n:2}, never {n:1}.
    EXPECT_EQ(pair.watch->receivedApplicationContext(), (Dictionary{{"n", 2}}));
    pair.phone->updateApplicationContext({{"n", 3}});
    pair.wait();
    auto events = pair.watchDelegate->events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].name, "activationDidComplete");
    EXPECT_EQ(events[1].name, "didReceiveApplicationContext");
    EXPECT_EQ(events[1].body, (Dictionary{{"n", 2}}));
    EXPECT_EQ(events[2].body, (Dictionary{{"n", 3}}));
    EXPECT_TRUE(pair.watchDelegate->onSessionQueueOnly());
    // What a side sent is not what it received.
    EXPECT_TRUE(pair.phone->receivedApplicationContext().empty());
    // The store keeps the last context received, {n:3}, not the one delivered at activation.
    EXPECT_EQ(pair.watch->store()->receivedApplicationContext(), (Dictionary{{"n", 3}}));
}

// Every case expects exactly one error, in WCErrorDomain, delivered on the sending watch's queue.
// In the counterpart-not-activated case only the watch is up, and that reports notReachable.
TEST(WCSession, SendMessageReportsEveryFailureToTheErrorHandlerOnTheSessionQueue) {
    struct Case {
        const char* name;
        std::function<void(Pair&)> setUp;
        Dictionary message;
        long code;
    };
    auto activated = [](Pair& p) { p.activateBoth(); };
    const std::vector<Case> cases = {
        {"not activated", [](Pair&) {}, {{"a", 1}}, WCError::sessionNotActivated},
        {"not reachable", [&](Pair& p) {
             activated(p);
             p.link->update([](WCLinkConditions& c) { c.reachable = false; });
         }, {{"a", 1}}, WCError::notReachable},
        {"counterpart not activated", [](Pair& p) { p.watch->activate(); p.wait(); }, {{"a", 1}},
         WCError::notReachable},
        {"failing", [&](Pair& p) {
             activated(p);
             p.link->update([](WCLinkConditions& c) { c.failingMessages = true; });
         }, {{"a", 1}}, WCError::deliveryFailed},
        {"too large", activated, bigDictionary(WCSession::maximumMessageSize), WCError::payloadTooLarge},
        {"null", activated, {{"a", nullptr}}, WCError::payloadUnsupportedTypes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pair pair;
        c.setUp(pair);
        std::mutex mutex;
        std::vector<std::pair<std::string, long>> errors;
        bool onQueue = true;
        // A raw pointer is captured because the Pair outlives the handler's last possible call
        // once wait() returns.
        auto session = pair.watch.get();
        pair.watch->sendMessage(c.message, nullptr, [&](const Foundation::Error& error) {
            std::lock_guard lock(mutex);
            onQueue = onQueue && session->delegateQueue().isCurrent();
            errors.emplace_back(error.domain(), error.code());
        });
        pair.wait();
        std::lock_guard lock(mutex);
        EXPECT_EQ(errors, (std::vector<std::pair<std::string, long>>{{"WCErrorDomain", c.code}}));
        EXPECT_TRUE(onQueue);
        auto names = pair.phoneDelegate->names();
        // None of the failed messages may reach the phone's delegate.
        EXPECT_EQ(std::count(names.begin(), names.end(), "didReceiveMessage"), 0);
    }
}

// Both messages go from the watch. The one sent without a reply handler arrives as
// didReceiveMessage; the one with a reply handler arrives as didReceiveMessageWithReply. events[0]
// is the phone's activation.
TEST(WCSession, MessagesReachTheCounterpartAndRepliesComeBack) {
    Pair pair;
    pair.activateBoth();
    pair.phoneDelegate->setReply({{"ok", true}});
    std::atomic<int> errors{0};
    // Only an error handler is given, so this message expects no reply.
    pair.watch->sendMessage({{"type", "END_TRIP"}}, nullptr, [&](const Foundation::Error&) { ++errors; });
    std::mutex mutex;
    std::optional<Dictionary> reply;
    pair.watch->sendMessage({{"q", 1}}, [&](Dictionary answer) {
        std::lock_guard lock(mutex);
        reply = std::move(answer);
    }, nullptr);
    pair.wait();
    auto events = pair.phoneDelegate->events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].name, "didReceiveMessage");
    EXPECT_EQ(events[1].body, (Dictionary{{"type", "END_TRIP"}}));
    EXPECT_EQ(events[2].name, "didReceiveMessageWithReply");
    std::lock_guard lock(mutex);
    EXPECT_EQ(reply, (Dictionary{{"ok", true}}));
    EXPECT_EQ(errors, 0);
    EXPECT_TRUE(pair.phoneDelegate->onSessionQueueOnly());
}

// Only the watch is active, so the transfer has to stay pending until the phone activates.
TEST(WCSession, UserInfoWaitsForTheCounterpartAndFinishesOnTheSender) {
    Pair pair;
    pair.watch->activate();
    pair.wait();
    auto transfer = pair.watch->transferUserInfo({{"type", "SOS_REQUESTED"}});
    pair.wait();
    EXPECT_TRUE(transfer->isTransferring());  // the phone's session is not up yet

    pair.phone->activate();
    pair.wait();
    // Delivery on the phone and the finish callback on the watch both happen after the phone
    // activates.
    EXPECT_FALSE(transfer->isTransferring());
    auto received = pair.phoneDelegate->events();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].name, "didReceiveUserInfo");
    EXPECT_EQ(received[1].body, (Dictionary{{"type", "SOS_REQUESTED"}}));
    auto finished = pair.watchDelegate->events();
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_EQ(finished[1].name, "didFinishUserInfoTransfer");
    EXPECT_EQ(finished[1].errorCode, std::nullopt);

    // Refused before it leaves: finished with the error.
    auto refused = pair.watch->transferUserInfo({{"a", nullptr}});
    pair.wait();
    EXPECT_FALSE(refused->isTransferring());
    EXPECT_EQ(pair.watchDelegate->events().back().errorCode, WCError::payloadUnsupportedTypes);
}

// holdingFileTransfers keeps every transfer outstanding until finishFileTransfers, so progress can
// be set and read in between.
TEST(WCSession, FileTransfersShowProgressUntilTheyFinish) {
    WCLinkConditions conditions;
    conditions.holdingFileTransfers = true;
    Pair pair(conditions);
    pair.activateBoth();
    auto a = Foundation::URL::fileURLWithPath("/tmp/a.m4a");
    auto b = Foundation::URL::fileURLWithPath("/tmp/b.m4a");
    pair.phone->transferFile(a, Dictionary{{"k", "v"}});
    pair.phone->transferFile(b, std::nullopt);

    // One progress value is applied to every held transfer.
    pair.link->setFileTransferProgress(0.4, true);
    auto outstanding = pair.phone->outstandingFileTransfers();
    ASSERT_EQ(outstanding.size(), 2u);
    // Outstanding transfers are listed in the order transferFile was called.
    EXPECT_EQ(outstanding[0]->file().fileURL, a);
    for (auto& t : outstanding) {
        EXPECT_TRUE(t->isTransferring());
        EXPECT_DOUBLE_EQ(t->progress().fractionCompleted, 0.4);
        EXPECT_TRUE(t->progress().isPaused);
    }

    pair.link->finishFileTransfers();
    pair.wait();
    EXPECT_TRUE(pair.phone->outstandingFileTransfers().empty());
    EXPECT_FALSE(outstanding[0]->isTransferring());
    // A delivered transfer reads a fraction of 1.0 even though 0.4 was the last value set.
    EXPECT_DOUBLE_EQ(outstanding[0]->progress().fractionCompleted, 1.0);
    auto received = pair.watchDelegate->events();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[1].name, "didReceiveFile");
    // The received body carries metadata only when the sender gave some; b was sent with nullopt.
    EXPECT_EQ(received[1].body, (Dictionary{{"url", a.absoluteString()}, {"metadata", Dictionary{{"k", "v"}}}}));
    EXPECT_EQ(received[2].body, (Dictionary{{"url", b.absoluteString()}}));
    EXPECT_EQ(pair.phoneDelegate->names(),
              (std::vector<std::string>{"activationDidComplete", "didFinishFileTransfer", "didFinishFileTransfer"}));

    // A failed transfer ends with its error and delivers nothing.
    pair.phone->transferFile(a, std::nullopt);
    pair.link->finishFileTransfers(WCError::deliveryFailed);
    pair.wait();
    EXPECT_EQ(pair.phoneDelegate->events().back().errorCode, WCError::deliveryFailed);
    // The watch's events stay at 3, so the failed transfer delivered no file.
    EXPECT_EQ(pair.watchDelegate->events().size(), 3u);
}

// Repeated calls return the same session. It belongs to a phone and activates without a paired
// watch.
TEST(WCSession, DefaultSessionIsOneAPhoneWithoutAWatchUnlessAHostInstallsOne) {
    auto first = WCSession::defaultSession();
    EXPECT_EQ(first, WCSession::defaultSession());
    EXPECT_TRUE(WCSession::isSupported());
    EXPECT_EQ(first->device(), WCDevice::phone);
    first->activate();
    settle({first.get()});
    EXPECT_EQ(first->activationState(), State::activated);
    EXPECT_FALSE(first->isPaired());

    WCLinkConditions conditions;
    conditions.watch.supported = false;
    auto link = WCLink::create(conditions);
    // Only a session created on an unsupported watch end is installed; isSupported then answers
    // for it, while first is still held here.
    WCSession::setDefaultSession(WCSession::create(link->end(WCDevice::watch)));
    EXPECT_FALSE(WCSession::isSupported());
    EXPECT_NE(WCSession::defaultSession(), first);
}

// After session.reset(), the Dropper's held pointer is the session's only owner. Its callback runs
// on the session's queue and drops that owner there. The test passes if the weak pointer expires
// without a hang or crash.
TEST(WCSession, LastReleaseInsideItsOwnCallbackIsSafe) {
    // The session's last owner lets go from a callback on the session's own queue.
    struct Dropper : WCSessionDelegate {
        std::shared_ptr<WCSession> held;
        std::promise<void> go;
        void activationDidComplete(WCSession&, State, const std::optional<Foundation::Error>&) override {
            // Blocking on go ensures the test's own reference is gone first, so the reset below
            // releases the last owner.
            go.get_future().wait();
            held.reset();
        }
    };
    auto dropper = std::make_shared<Dropper>();
    auto link = WCLink::create();
    auto session = WCSession::create(link->end(WCDevice::watch));
    std::weak_ptr<WCSession> weak = session;
    dropper->held = session;
    session->setDelegate(dropper);
    session->activate();
    session.reset();
    dropper->go.set_value();
    while (!weak.expired()) std::this_thread::yield();
    SUCCEED();
}
