/*
 * Exercises WatchLinkModule end to end: a Script runtime calls the module's functions and records
 * every WatchLink event, while a simulated WCLink joins the default phone session to a watch
 * session. The fixture's start() and startJoined() rebuild the link and both sessions for each
 * case, point the process-wide WatchSession at the new phone through setup(), and keep one Script
 * unless a test replaces it. Any action whose effects cross queues must be followed by settle(),
 * which drains both sessions, then the script queue, then the main queue; only after it does
 * takeLines() show what the script heard. Cases cover activation, state changes, messages, files,
 * the application context, the module slot across module lifetimes, and a first use run in its own
 * process.
 */
#include "phone-app/watch-link/WatchLinkModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "phone-app/watch-link/WatchSession.h"
#include "platform/foundation/JSON.h"
#include "watch-app/session/WatchSessionDelegate.h"
#include "platform/module-framework/ModuleProvider.h"
#include "platform/script-runtime/Runtime.h"
#include "platform/uikit/DeviceConsole.h"
#include "platform/watchconnectivity/WCLink.h"
#include "platform/watchconnectivity/WCSessionTestSupport.h"

namespace {

using Foundation::Array;
using Foundation::Dictionary;
using Foundation::Value;
using ScriptRuntime::CallOutcome;
using WatchConnectivity::WCDevice;
using WatchConnectivity::WCError;
using WatchConnectivity::WCLink;
using WatchConnectivity::WCLinkConditions;
using WatchConnectivity::WCSession;
using WatchConnectivity::WCSessionActivationState;
using WatchConnectivity::Testing::RecordingDelegate;
using Lines = std::vector<std::string>;

// The script's side: a runtime with the app's modules, hearing every WatchLink event.
class Script {
public:
    // One event as delivered, so tests can compare a body as a Value as well as through its text.
    struct Event {
        std::string name;
        Value body;
    };

    // installModulePackage runs before the runtime is made so the runtime can find WatchLink; the
    // listener is registered with an empty event name, and the expectations below rely on it
    // receiving events of every name.
    Script() {
        Modules::installModulePackage();
        runtime_ =
            ScriptRuntime::Runtime::make({"main", nullptr, std::nullopt, nullptr,
                                          std::make_shared<ScriptRuntime::GeneratedDependencyProvider>()});
        listening_ = runtime_->addEventListener(
            "WatchLink", "", [heard = heard_](auto&, const std::string& event, const Value& body) {
                std::lock_guard lock(heard->mutex);
                heard->events.push_back({event, body});
            });
    }

    // Waits at most 30 seconds, turning a call that never settles into a rejection with code
    // "timeout" instead of a hung test.
    CallOutcome call(const std::string& function, Array arguments = {}) {
        auto outcome = runtime_->callFunction("WatchLink", function, std::move(arguments));
        if (outcome.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            return CallOutcome::reject("timeout", function + " never settled");
        }
        return outcome.get();
    }

    std::optional<Dictionary> constants() { return runtime_->constants("WatchLink"); }
    ScriptRuntime::Runtime& runtime() { return *runtime_; }

    std::vector<Event> takeEvents() {
        std::lock_guard lock(heard_->mutex);
        // std::exchange empties the list under the same lock the listener takes, so each event is
        // returned once and a second call straight after returns nothing.
        return std::exchange(heard_->events, {});
    }
    // "name body", for readable expectations.
    Lines takeLines() {
        Lines lines;
        // debugDescription prints dictionary keys alphabetically (metadata before uri), which is
        // why the expected lines differ in order from the JSON checked in the field-order test.
        for (auto& event : takeEvents()) lines.push_back(event.name + " " + event.body.debugDescription());
        return lines;
    }

private:
    struct Heard {
        std::mutex mutex;
        std::vector<Event> events;
    };
    std::shared_ptr<Heard> heard_ = std::make_shared<Heard>();
    std::shared_ptr<ScriptRuntime::Runtime> runtime_;
    ScriptRuntime::Subscription listening_;
};

std::string flag(bool value) {
    return value ? "true" : "false";
}

// The four lines a completed activation sends: the status with a null error, then installed,
// paired and reachable in the same order as the parameters.
Lines activatedLines(bool installed, bool paired, bool reachable) {
    return {
        R"(sessionStatus {"active":true,"error":null})", "installedState {\"state\":" + flag(installed) + "}",
        "pairedState {\"state\":" + flag(paired) + "}", "reachableState {\"state\":" + flag(reachable) + "}"};
}

// Unlike the activation status, this body has no error key at all.
const std::string inactiveLine = R"(sessionStatus {"active":false})";

// A phone (the default session) and its watch on one link; the watch is activated first so that what the
// phone sends has somewhere to go.
class WatchLinkTest : public ::testing::Test {
protected:
    // Each call replaces link and sessions, so a test may call it again with new conditions; the
    // Script is made only once per fixture, so its module and event list survive, and
    // watchDelegate is whatever the member holds at the time.
    void start(WCLinkConditions conditions = {}) {
        link = WCLink::create(std::move(conditions));
        phone = WCSession::create(link->end(WCDevice::phone));
        watch = WCSession::create(link->end(WCDevice::watch));
        watch->setDelegate(watchDelegate);
        watch->activate();
        WCSession::setDefaultSession(phone);
        if (!script) script = std::make_unique<Script>();
        // The process keeps one object; point it at this test's phone the way a deactivation would.
        auto object = WatchSession::shared();
        // Compares session pointers so setup() runs only when the shared object still holds an
        // earlier phone, not on a second call for the same one.
        if (object->session() != phone) object->setup();
        settle();
    }

    // Like start(), but the watch's session belongs to the watch app's delegate, launched with `arguments`.
    std::shared_ptr<WatchSessionDelegate> startJoined(WCLinkConditions conditions,
                                                      const std::vector<std::string>& arguments) {
        // Unlike start(), the watch session is neither activated here nor given watchDelegate; the
        // watch app's delegate takes it over.
        link = WCLink::create(std::move(conditions));
        phone = WCSession::create(link->end(WCDevice::phone));
        watch = WCSession::create(link->end(WCDevice::watch));
        auto watchApp = WatchSessionDelegate::create(watch, arguments);
        WCSession::setDefaultSession(phone);
        if (!script) script = std::make_unique<Script>();
        auto object = WatchSession::shared();
        if (object->session() != phone) object->setup();
        settle();
        // Activation events are thrown away so each case sees only what its own action causes.
        script->takeLines();
        return watchApp;
    }

    // Drains both sessions, then waits on an empty block on the script queue so all work queued
    // ahead of it has run, then runs the main queue until idle.
    void settle() {
        WatchConnectivity::Testing::settle({phone.get(), watch.get()});
        ScriptRuntime::scriptQueue().sync([] {});
        Foundation::runMainQueueUntilIdle();
    }

    void TearDown() override {
        // Settles only when a phone exists, so nothing from this test is still in flight when the
        // Script and its module are destroyed and the default session is cleared.
        if (phone) settle();
        script.reset();
        WCSession::setDefaultSession(nullptr);
    }

    CallOutcome call(const std::string& function, Array arguments = {}) {
        return script->call(function, std::move(arguments));
    }

    std::shared_ptr<WCLink> link;
    std::shared_ptr<WCSession> phone;
    std::shared_ptr<WCSession> watch;
    std::shared_ptr<RecordingDelegate> watchDelegate = std::make_shared<RecordingDelegate>();
    std::unique_ptr<Script> script;
};

// Functions that return nothing resolve with an empty Value; successful sendFile, sendMessage and
// updateApplicationContext calls compare equal to it.
const CallOutcome resolvedWithNothing = CallOutcome::resolve(Value());

TEST_F(WatchLinkTest, ActivationSendsItsStatusThenTheStatesThatTheFlagFunctionsAlsoReport) {
    struct Case {
        bool paired, installed, reachable;
        bool installedFlag, pairedFlag, reachableFlag;
    };
    // Installed and reachable read true only when paired, and reachable also needs the app
    // installed: unpaired with the app installed and reachable gives false, false, false.
    for (auto c :
         {Case{true, true, true, true, true, true}, Case{true, true, false, true, true, false},
          Case{true, false, true, false, true, false}, Case{false, true, true, false, false, false}}) {
        WCLinkConditions conditions;
        conditions.paired = c.paired;
        conditions.watchAppInstalled = c.installed;
        conditions.reachable = c.reachable;
        start(conditions);
        SCOPED_TRACE("paired " + flag(c.paired) + ", installed " + flag(c.installed) + ", reachable " +
                     flag(c.reachable));
        EXPECT_EQ(script->takeLines(), activatedLines(c.installedFlag, c.pairedFlag, c.reachableFlag));
        EXPECT_EQ(call("isPaired"), CallOutcome::resolve(Value(c.pairedFlag)));
        EXPECT_EQ(call("isWatchAppInstalled"), CallOutcome::resolve(Value(c.installedFlag)));
        EXPECT_EQ(call("isReachable"), CallOutcome::resolve(Value(c.reachableFlag)));
        // 2 is the activated state's number, next to 1 for inactive and 0 for notActivated in the
        // following test.
        EXPECT_EQ(call("getActivationState"), CallOutcome::resolve(Value(2)));
    }
}

TEST_F(WatchLinkTest, ActivationEndingInAnotherStateSendsOnlyItsStatusWithTheError) {
    struct Case {
        WCSessionActivationState state;
        std::optional<WCError::Code> error;
        Lines lines;
        int stateNumber;
    };
    // An error code becomes its message text in the status and no error gives null; none of these
    // cases is followed by state events.
    std::vector<Case> cases{
        {WCSessionActivationState::inactive,
         WCError::genericError,
         {R"(sessionStatus {"active":false,"error":"Watch connectivity failed."})"},
         1},
        {WCSessionActivationState::notActivated,
         WCError::deviceNotPaired,
         {R"(sessionStatus {"active":false,"error":"No watch is paired with this device."})"},
         0},
        {WCSessionActivationState::notActivated,
         std::nullopt,
         {R"(sessionStatus {"active":false,"error":null})"},
         0},
    };
    for (auto& c : cases) {
        WCLinkConditions conditions;
        conditions.phone.activationOutcome = c.state;
        conditions.phone.activationError = c.error;
        start(conditions);
        EXPECT_EQ(script->takeLines(), c.lines);
        // Named, not a temporary: g++ 12 with -O2 and ASan takes a moved temporary's inactive alternatives for
        // uninitialized (a -Wmaybe-uninitialized false alarm).
        Value state(c.stateNumber);
        EXPECT_EQ(call("getActivationState"), CallOutcome::resolve(state));
    }
}

TEST_F(WatchLinkTest, DeactivationReportsInactiveTwiceAndActivatesTheDefaultSessionAgain) {
    start();
    script->takeEvents();
    link->deactivate(WCDevice::phone);
    settle();
    // Two inactive statuses, then the four usual activation lines, because the default session is
    // activated again.
    Lines expected{inactiveLine, inactiveLine};
    for (auto& line : activatedLines(true, true, true)) expected.push_back(line);
    EXPECT_EQ(script->takeLines(), expected);
    // The shared WatchSession is again the phone's delegate, so later events still reach the
    // script.
    EXPECT_EQ(phone->delegate(), WatchSession::shared());
    EXPECT_EQ(call("getActivationState"), CallOutcome::resolve(Value(2)));
}

TEST_F(WatchLinkTest, WatchStateAndReachabilityChangesSendTheStatesAsTheyReadThen) {
    start();
    script->takeEvents();
    struct Step {
        std::function<void(WCLinkConditions&)> change;
        Lines lines;
    };
    // States are read when the event is sent, so after the app goes away a later pairing change
    // reports installed false again; a reachability change alone sends only reachableState, while
    // installed or paired changes send both of those.
    std::vector<Step> steps{
        {[](auto& c) { c.reachable = false; }, {R"(reachableState {"state":false})"}},
        {[](auto& c) { c.watchAppInstalled = false; },
         {R"(installedState {"state":false})", R"(pairedState {"state":true})"}},
        {[](auto& c) { c.paired = false; },
         {R"(installedState {"state":false})", R"(pairedState {"state":false})"}},
        {[](auto& c) { c.paired = c.watchAppInstalled = c.reachable = true; },
         {R"(installedState {"state":true})", R"(pairedState {"state":true})",
          R"(reachableState {"state":true})"}},
    };
    for (auto& step : steps) {
        link->update(step.change);
        settle();
        EXPECT_EQ(script->takeLines(), step.lines);
    }
}

TEST_F(WatchLinkTest, MessagesAndContextsFromTheWatchReachTheScriptUnchanged) {
    start();
    script->takeEvents();
    // ts carries a fractional part and depthM is an integer, so comparing the bodies as Values
    // catches any change of number type on the way.
    Dictionary reading{
        {"type", "WATER_READING"}, {"tempC", 18.5}, {"ts", 1'750'000'000'123.5}, {"depthM", 2}};
    Dictionary context{{"anything", Array{Value(1), Value("two")}}, {"nested", Dictionary{{"k", true}}}};
    watch->sendMessage(reading, nullptr, nullptr);
    watch->updateApplicationContext(context);
    settle();
    auto events = script->takeEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "newMessage");
    EXPECT_EQ(events[0].body, Value(reading));  // types kept: 2 stays an integer
    EXPECT_EQ(events[1].name, "applicationContext");
    EXPECT_EQ(events[1].body, Value(context));
}

TEST_F(WatchLinkTest, QueuedUserInfoAndMessagesAwaitingAReplyReachNoOne) {
    start();
    script->takeEvents();
    watch->transferUserInfo({{"type", "END_TRIP"}});
    watch->sendMessage(
        {{"type", "SOS_REQUESTED"}}, [](Dictionary) {}, nullptr);
    settle();
    // Neither queued user info nor a message that expects a reply produces a script event.
    EXPECT_EQ(script->takeLines(), Lines{});
    // The user info did arrive on the phone; it just has no receiver there.
    auto names = watchDelegate->names();
    EXPECT_NE(std::find(names.begin(), names.end(), "didFinishUserInfoTransfer"), names.end());
    // The last event the watch recorded carries no error code, so the user info transfer finished
    // without error.
    EXPECT_FALSE(watchDelegate->events().back().errorCode);
}

TEST_F(WatchLinkTest, FilesBothWaysCarryTheirURLTextAndMetadataOrNull) {
    WCLinkConditions conditions;
    // Transfers stay in flight until finishFileTransfers, so the test decides when each one ends
    // and with which error.
    conditions.holdingFileTransfers = true;
    start(conditions);
    script->takeEvents();

    watch->transferFile(*Foundation::URL::parse("file:///watch/track.gpx"), Dictionary{{"trip", "t1"}});
    watch->transferFile(*Foundation::URL::parse("file:///watch/bare.gpx"), std::nullopt);
    link->finishFileTransfers();
    settle();
    EXPECT_EQ(script->takeLines(),
              (Lines{R"(newFile {"metadata":{"trip":"t1"},"uri":"file:///watch/track.gpx"})",
                     R"(newFile {"metadata":null,"uri":"file:///watch/bare.gpx"})"}));

    EXPECT_EQ(call("sendFile", {Value("file:///phone/catch.jpg"), Value(Dictionary{{"kg", 2.5}})}),
              resolvedWithNothing);
    // The first finish completes catch.jpg without error; the second, with deliveryFailed, ends
    // lost.jpg, whose empty metadata Value shows as null.
    link->finishFileTransfers();
    EXPECT_EQ(call("sendFile", {Value("file:///phone/lost.jpg"), Value()}), resolvedWithNothing);
    link->finishFileTransfers(WCError::deliveryFailed);
    settle();
    EXPECT_EQ(
        script->takeLines(),
        (Lines{R"(finishedFileTransfer {"error":null,"metadata":{"kg":2.5},"uri":"file:///phone/catch.jpg"})",
               R"(finishedFileTransfer {"error":"The payload could not be delivered.","metadata":null,)"
               R"("uri":"file:///phone/lost.jpg"})"}));
    // Only the delivered one reached the watch, with its metadata.
    auto received = watchDelegate->events();
    // Keeps only the files the watch received, to show that the failed transfer never arrived.
    std::erase_if(received, [](auto& e) { return e.name != "didReceiveFile"; });
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(Value(received[0].body),
              Value(Dictionary{{"url", "file:///phone/catch.jpg"}, {"metadata", Dictionary{{"kg", 2.5}}}}));
}

TEST_F(WatchLinkTest, SendFileRejectsATextThatIsNoURL) {
    start();
    EXPECT_EQ(call("sendFile", {Value(""), Value()}),
              CallOutcome::reject("111", "Init File Transfer failed"));
    // A number where a string is expected fails argument conversion with E_ARGUMENTS before the
    // function body runs, and neither call leaves a transfer behind.
    EXPECT_EQ(call("sendFile", {Value(7), Value()}).code, "E_ARGUMENTS");
    EXPECT_EQ(call("getCurrentFileTransfers"), CallOutcome::resolve(Value(Array{})));
}

TEST_F(WatchLinkTest, CurrentFileTransfersListEachTransferInFlightInOrder) {
    WCLinkConditions conditions;
    conditions.holdingFileTransfers = true;
    start(conditions);
    EXPECT_EQ(call("getCurrentFileTransfers"), CallOutcome::resolve(Value(Array{})));
    call("sendFile", {Value("file:///phone/a.jpg"), Value()});
    call("sendFile", {Value("file:///phone/b%20c.jpg"), Value(Dictionary{{"n", 2}})});
    // Sets the same progress on every held transfer, so both records read 0.4, transferring and
    // paused.
    link->setFileTransferProgress(0.4, true);
    auto record = [](const char* uri) {
        return Value(Dictionary{{"uri", uri}, {"process", 0.4}, {"transferring", true}, {"paused", true}});
    };
    EXPECT_EQ(
        call("getCurrentFileTransfers"),
        CallOutcome::resolve(Value(Array{record("file:///phone/a.jpg"), record("file:///phone/b%20c.jpg")})));
    link->finishFileTransfers();
    EXPECT_EQ(call("getCurrentFileTransfers"), CallOutcome::resolve(Value(Array{})));
}

TEST_F(WatchLinkTest, SendMessageHandsTheDictionaryOverAndNeverRejects) {
    start();
    Dictionary message{{"type", "SYNC"}, {"count", 3}};
    EXPECT_EQ(call("sendMessage", {Value(message)}), resolvedWithNothing);
    // Once the watch is unreachable the send still resolves, but only the first message reaches
    // the watch, because no error handler is given.
    link->update([](auto& c) { c.reachable = false; });
    EXPECT_EQ(call("sendMessage", {Value(Dictionary{{"type", "LOST"}})}), resolvedWithNothing);
    settle();
    auto received = watchDelegate->events();
    std::erase_if(received, [](auto& e) { return e.name != "didReceiveMessage"; });
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(Value(received[0].body), Value(message));
    // A value that is not a dictionary fails argument conversion before sendMessage runs.
    EXPECT_EQ(call("sendMessage", {Value("no dictionary")}).code, "E_ARGUMENTS");
}

TEST_F(WatchLinkTest, ApplicationContextIsWhatThisPhoneLastSentAndARefusalRejectsWithThePlatformError) {
    start();
    EXPECT_EQ(call("getApplicationContext"), CallOutcome::resolve(Value(Dictionary{})));

    Dictionary context{{"currentZoneScore", 72}, {"currentZoneName", "Bodega Bay"}, {"activeTrip", true}};
    EXPECT_EQ(call("updateApplicationContext", {Value(context)}), resolvedWithNothing);
    // The watch's own update leaves getApplicationContext unchanged; the phone reports only the
    // context it last sent.
    watch->updateApplicationContext({{"from", "watch"}});
    settle();
    EXPECT_EQ(watch->receivedApplicationContext(), context);
    EXPECT_EQ(call("getApplicationContext"), CallOutcome::resolve(Value(context)));

    // The string alone is maximumApplicationContextSize bytes, so with its key the encoded context
    // goes over the limit; the update is refused and the previous context stays.
    Dictionary tooLarge{{"blob", std::string(WCSession::maximumApplicationContextSize, 'x')}};
    EXPECT_EQ(call("updateApplicationContext", {Value(tooLarge)}),
              CallOutcome::reject("7009", "The payload is too large."));
    EXPECT_EQ(call("getApplicationContext"), CallOutcome::resolve(Value(context)));
}

TEST_F(WatchLinkTest, WithoutWatchSupportSetupOnlySaysSoAndTheFunctionsReadTheDefaultSession) {
    Lines console;
    std::mutex consoleMutex;
    // The sink may be called from other threads, hence the mutex; it is removed right after
    // start() so later output is not recorded.
    UIKit::DeviceConsole::setSink([&](const std::string& line) {
        std::lock_guard lock(consoleMutex);
        console.push_back(line);
    });
    WCLinkConditions conditions;
    conditions.phone.supported = false;
    start(conditions);
    UIKit::DeviceConsole::setSink(nullptr);

    EXPECT_EQ(console, Lines{"WCSession not supported"});
    // With support off, setup() only writes the console line and leaves the phone without a
    // delegate, so no events arrive.
    EXPECT_EQ(phone->delegate(), nullptr);
    EXPECT_EQ(script->constants(), (Dictionary{{"isSupported", false}}));
    EXPECT_EQ(call("getActivationState"), CallOutcome::resolve(Value(0)));
    EXPECT_EQ(call("isPaired"), CallOutcome::resolve(Value(false)));
    EXPECT_EQ(script->takeLines(), Lines{});

    // A new start() on a supported session shows the constant tracks the current support flag.
    start();
    EXPECT_EQ(script->constants(), (Dictionary{{"isSupported", true}}));
}

TEST_F(WatchLinkTest, EventsWhileTheSlotIsEmptyAreLostAndTheNextModuleReceivesLaterOnes) {
    start();
    // Destroying the only Script empties the slot, so the message that follows is dropped.
    script.reset();
    EXPECT_EQ(WatchLinkModule::current(), nullptr);
    watch->sendMessage({{"type", "END_TRIP"}}, nullptr, nullptr);
    settle();

    script = std::make_unique<Script>();
    watch->sendMessage({{"type", "SOS_REQUESTED"}}, nullptr, nullptr);
    settle();
    EXPECT_EQ(script->takeLines(), Lines{R"(newMessage {"type":"SOS_REQUESTED"})"});
}

TEST_F(WatchLinkTest, AnOlderModuleDestroyedAfterTheNewerOneWasCreatedLeavesTheSlotToIt) {
    start();
    // The newer Script is created before the older one is destroyed, so the older module's
    // onDestroy finds another module in the slot and leaves it.
    auto newer = std::make_unique<Script>();
    script.reset();
    ASSERT_NE(WatchLinkModule::current(), nullptr);
    watch->sendMessage({{"type", "END_TRIP"}}, nullptr, nullptr);
    settle();
    EXPECT_EQ(newer->takeLines(), Lines{R"(newMessage {"type":"END_TRIP"})"});
}

TEST_F(WatchLinkTest, HooksRacingWithSessionCallbacksKeepTheSlotConsistent) {
    start();
    std::atomic<bool> stop{false};
    // Messages keep arriving while 30 Scripts are created in turn, each replacing the last, so the
    // hooks and session callbacks contend for slotMutex.
    std::thread sender([&] {
        while (!stop) watch->sendMessage({{"type", "END_TRIP"}}, nullptr, nullptr);
    });
    for (int i = 0; i < 30; ++i) script = std::make_unique<Script>();
    stop = true;
    sender.join();
    settle();
    // A new Script made after settle() hears nothing from the loop, so its only line must be the
    // final message.
    script = std::make_unique<Script>();
    watch->sendMessage({{"type", "LAST"}}, nullptr, nullptr);
    settle();
    EXPECT_EQ(script->takeLines(), Lines{R"(newMessage {"type":"LAST"})"});
}

// The object is made by the first function that reaches the session, so these run in a process of their own.
void firstUseInAFreshProcess() {
    // Runs inside EXPECT_EXIT's child process, so failures are gathered as text, written to stderr
    // and reported through the exit code.
    std::string failures;
    auto check = [&](bool ok, const std::string& what) {
        if (!ok) failures += what + "\n";
    };
    auto link = WCLink::create();
    auto phone = WCSession::create(link->end(WCDevice::phone));
    auto watch = WCSession::create(link->end(WCDevice::watch));
    watch->activate();
    WCSession::setDefaultSession(phone);
    auto settle = [&] {
        WatchConnectivity::Testing::settle({phone.get(), watch.get()});
        ScriptRuntime::scriptQueue().sync([] {});
    };
    Script script;
    settle();
    // True while no one has reached the shared WatchSession: the phone still has no delegate and
    // was never activated.
    auto untouched = [&] {
        return phone->delegate() == nullptr &&
               phone->activationState() == WCSessionActivationState::notActivated;
    };

    check(script.constants() == Dictionary{{"isSupported", true}}, "isSupported");
    check(script.call("sendFile", {Value(""), Value()}) ==
              CallOutcome::reject("111", "Init File Transfer failed"),
          "sendFile \"\" rejects with 111");
    settle();
    check(untouched(), "reading the constant or a rejected sendFile left the session alone");

    // Holding the session's queue keeps the activation from completing while the first call answers.
    std::promise<void> release;
    // The block waits until release is set, so the phone's delegate queue cannot run activation
    // callbacks meanwhile.
    phone->delegateQueue().async([held = release.get_future().share()] { held.wait(); });
    // The first function answers with the not yet activated reading, false, instead of waiting for
    // activation.
    check(script.call("isReachable") == CallOutcome::resolve(Value(false)),
          "first isReachable answers at once");
    check(script.takeLines().empty(), "no event before the activation completes");
    release.set_value();
    settle();
    check(script.takeLines() == activatedLines(true, true, true), "activation events follow");
    check(script.call("isReachable") == CallOutcome::resolve(Value(true)), "reachable once activated");

    std::fputs(failures.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(failures.empty() ? 0 : 1);  // no exit-time teardown while the queues still run
}

TEST_F(WatchLinkTest, ContextAndMessagesByPairingState) {
    // What the script sees of updateApplicationContext and sendMessage, and what reaches the watch.
    struct Case {
        const char* name;
        bool paired, installed, reachable;
        CallOutcome context;
        bool contextKept;      // getApplicationContext returns it
        bool messageArrives;  // at the watch's session
    };
    // Not paired and app not installed both refuse the context with the platform error and keep
    // nothing; an unreachable watch keeps the context, but the message does not arrive.
    const std::vector<Case> cases = {
        {"paired", true, true, true, resolvedWithNothing, true, true},
        {"not paired", false, true, true, CallOutcome::reject("7005", "No watch is paired with this device."), false,
         false},
        {"app not installed", true, false, true, CallOutcome::reject("7006", "The watch app is not installed."),
         false, false},
        {"not reachable", true, true, false, resolvedWithNothing, true, false},
    };
    Dictionary context{{"currentZoneName", "Bodega Bay"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WCLinkConditions conditions;
        conditions.paired = c.paired;
        conditions.watchAppInstalled = c.installed;
        conditions.reachable = c.reachable;
        start(conditions);
        EXPECT_EQ(call("updateApplicationContext", {Value(context)}), c.context);
        EXPECT_EQ(call("getApplicationContext"), CallOutcome::resolve(Value(c.contextKept ? context : Dictionary{})));
        EXPECT_EQ(call("sendMessage", {Value(Dictionary{{"type", "PING"}})}), resolvedWithNothing);
        settle();
        auto names = watchDelegate->names();
        EXPECT_EQ(std::count(names.begin(), names.end(), "didReceiveMessage"), c.messageArrives ? 1 : 0);
        // A fresh delegate for each case, set on the next watch by start(), so counts do not
        // include earlier cases' messages.
        watchDelegate = std::make_shared<RecordingDelegate>();
    }
}

TEST_F(WatchLinkTest, WithoutACounterpartAFileTransferEndsWithItsErrorAndLeavesTheList) {
    WCLinkConditions conditions;
    conditions.paired = false;
    start(conditions);
    script->takeLines();
    // With no paired watch the call still resolves; the failure comes later as the transfer's
    // event, and the list is empty again.
    EXPECT_EQ(call("sendFile", {Value("file:///tmp/catch.jpg"), Value(nullptr)}), resolvedWithNothing);
    settle();
    EXPECT_EQ(call("getCurrentFileTransfers"), CallOutcome::resolve(Value(Foundation::Array{})));
    EXPECT_EQ(script->takeLines(),
              (Lines{R"(finishedFileTransfer {"error":"No watch is paired with this device.","metadata":null,)"
                     R"("uri":"file:///tmp/catch.jpg"})"}));
}

TEST_F(WatchLinkTest, RecordsAndEventBodiesKeepTheirFieldOrderForTheScript) {
    WCLinkConditions conditions;
    conditions.holdingFileTransfers = true;
    start(conditions);
    call("sendFile", {Value("file:///tmp/a.m4a"), Value(Dictionary{{"k", 1}})});
    auto transfers = call("getCurrentFileTransfers");
    // JSONSerialization keeps the declared field order uri, process, transferring, paused; process
    // is 0 before any progress is set.
    EXPECT_EQ(Foundation::JSONSerialization::data(transfers.value),
              R"([{"uri":"file:///tmp/a.m4a","process":0,"transferring":true,"paused":false}])");
    std::string body;
    auto listening = script->runtime().addEventListener("WatchLink", "finishedFileTransfer",
                                                        [&](auto&, auto&, const Value& b) {
                                                            body = Foundation::JSONSerialization::data(b);
                                                        });
    link->finishFileTransfers();
    settle();
    // The event body keeps its own order: uri, metadata, error.
    EXPECT_EQ(body, R"({"uri":"file:///tmp/a.m4a","metadata":{"k":1},"error":null})");
}

// The phone's module and the watch app's session delegate, joined through the link: what the watch does
// (a tap, a long press, a reading) against the link's state, and what the script then sees.
TEST_F(WatchLinkTest, TheWatchAppsMessagesReachTheScriptOnlyAsImmediateMessages) {
    using Action = std::function<void(const WatchSessionDelegate&)>;
    Action endTrip = [](auto& w) { w.sendToPhone({{"type", "END_TRIP"}}); };
    Action sos = [](auto& w) { w.sendToPhone({{"type", "SOS_REQUESTED"}}); };
    struct Case {
        const char* name;
        Action action;
        bool reachable;
        bool failing;
        std::vector<std::string> launch;
        Lines seen;
    };
    // Only a reachable link with working immediate sends delivers anything; an unreachable watch,
    // failing sends and the SCREENSHOT_MODE launch argument all leave the script with nothing.
    const std::vector<Case> cases = {
        {"end trip, reachable", endTrip, true, false, {"BrookwiseWatch"}, {R"(newMessage {"type":"END_TRIP"})"}},
        {"SOS, reachable", sos, true, false, {"BrookwiseWatch"}, {R"(newMessage {"type":"SOS_REQUESTED"})"}},
        {"end trip, not reachable", endTrip, false, false, {"BrookwiseWatch"}, {}},
        {"SOS, immediate send fails", sos, true, true, {"BrookwiseWatch"}, {}},
        // Exactly three keys without a depth, four with one.
        {"reading without depth", [](auto& w) { w.sendWaterReading(14.5, std::nullopt); }, true, false,
         {"BrookwiseWatch"}, {R"(newMessage {"tempC":14.5,"ts":1750000000000,"type":"WATER_READING"})"}},
        {"reading at depth 0", [](auto& w) { w.sendWaterReading(14.5, 0.0); }, true, false, {"BrookwiseWatch"},
         {R"(newMessage {"depthM":0,"tempC":14.5,"ts":1750000000000,"type":"WATER_READING"})"}},
        {"screenshot mode", endTrip, true, false, {"BrookwiseWatch", "SCREENSHOT_MODE"}, {}},
    };
    // A manual clock at 1750000000 seconds makes the reading's ts 1750000000000, the same instant
    // in milliseconds.
    Foundation::ScopedClock clock(std::make_shared<Foundation::ManualClock>(1750000000));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WCLinkConditions conditions;
        conditions.reachable = c.reachable;
        conditions.failingMessages = c.failing;
        auto watchApp = startJoined(conditions, c.launch);
        c.action(*watchApp);
        settle();
        EXPECT_EQ(script->takeLines(), c.seen);
    }
}

TEST_F(WatchLinkTest, TheScriptsContextBecomesTheWatchsFieldsAndAPartialOneResetsTheRest) {
    auto watchApp = startJoined({}, {"BrookwiseWatch"});
    Dictionary full{{"currentZoneScore", 84},
                    {"currentZoneName", "Bodega Bay"},
                    {"activeTrip", true},
                    {"updatedAt", 1750000000000.0},
                    {"nextBiteWindow", Dictionary{{"peakTs", 1750000600000.0}, {"peakScore", 91}}}};
    EXPECT_EQ(call("updateApplicationContext", {Value(full)}), resolvedWithNothing);
    settle();
    // A full context fills every field, and the next window takes its zone name from
    // currentZoneName.
    EXPECT_EQ(watchApp->score(), 84.0);
    EXPECT_EQ(watchApp->zoneName(), "Bodega Bay");
    EXPECT_TRUE(watchApp->activeTrip());
    ASSERT_TRUE(watchApp->nextWindow());
    EXPECT_EQ(watchApp->nextWindow()->zoneName, "Bodega Bay");
    // updatedAt in milliseconds, 1750000000000, becomes a Date of 1750000000 seconds.
    EXPECT_EQ(watchApp->updatedAt(), Foundation::Date{1750000000});

    EXPECT_EQ(call("updateApplicationContext", {Value(Dictionary{{"currentZoneScore", 72}})}), resolvedWithNothing);
    settle();
    // A context holding only the score resets every other field, yet hasData stays true.
    EXPECT_EQ(watchApp->score(), 72.0);
    EXPECT_EQ(watchApp->zoneName(), "");
    EXPECT_FALSE(watchApp->activeTrip());
    EXPECT_FALSE(watchApp->nextWindow());
    EXPECT_FALSE(watchApp->updatedAt());
    EXPECT_TRUE(watchApp->hasData());
}

TEST(WatchLinkFirstUseTest, NothingBeforeTheFirstFunctionTouchesTheSessionAndThatOneAnswersWithoutWaiting) {
    // The threadsafe style starts the test binary again for the child, so no WatchSession exists
    // there yet, which firstUseInAFreshProcess relies on.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(firstUseInAFreshProcess(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
