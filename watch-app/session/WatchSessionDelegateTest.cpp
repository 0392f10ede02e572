/*
 * Drives WatchSessionDelegate over an in-process link between a phone session and a watch session,
 * with a recording delegate on the phone. The fixture's start builds a fresh link and both
 * sessions on each call, so a test may call it several times with different conditions. settle
 * delivers pending session work and then drains the main queue, where the delegate's fields
 * change. Fields snapshots the published getters so a whole state compares at once.
 */
#include "watch-app/session/WatchSessionDelegate.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/foundation/DispatchQueue.h"
#include "platform/watchconnectivity/WCLink.h"
#include "platform/watchconnectivity/WCSessionTestSupport.h"

using Foundation::Date;
using Foundation::Dictionary;
using Foundation::Value;
using WatchConnectivity::WCDevice;
using WatchConnectivity::WCLink;
using WatchConnectivity::WCLinkConditions;
using WatchConnectivity::WCSession;
using WatchConnectivity::WCSessionActivationState;
using WatchConnectivity::WCSessionStore;
using WatchConnectivity::Testing::RecordingDelegate;
using Names = std::vector<std::string>;

namespace {

// updatedAt of 1'750'000'000'000 ms reads as 1'750'000'000 s. The window has no zoneName, so it
// takes "Bodega Bay".
const Dictionary fullContext{
    {"currentZoneScore", 84.5},
    {"currentZoneName", "Bodega Bay"},
    {"activeTrip", true},
    {"updatedAt", 1'750'000'000'000.0},
    {"nextBiteWindow", Dictionary{{"peakTs", 1'750'000'600'000.0}, {"peakScore", 91}}},
};

class WatchSessionDelegateTest : public ::testing::Test {
protected:
    // Drains the main queue so that no block queued by one test runs during the next.
    void TearDown() override { Foundation::runMainQueueUntilIdle(); }

    // The phone's session is activated first, so the watch's sends have somewhere to go.
    std::shared_ptr<WatchSessionDelegate> start(WCLinkConditions conditions = {}, Dictionary lastContext = {},
                                                std::vector<std::string> arguments = {"BrookwiseWatch"}) {
        link = WCLink::create(std::move(conditions));
        phone = WCSession::create(link->end(WCDevice::phone));
        phone->setDelegate(phoneDelegate);
        phone->activate();
        auto store = std::make_shared<WCSessionStore>();
        // This is the context the watch session reports as last received at activation. It is
        // empty by default.
        store->setReceivedApplicationContext(std::move(lastContext));
        watch = WCSession::create(link->end(WCDevice::watch), store);
        auto object = WatchSessionDelegate::create(watch, arguments);
        settle();
        return object;
    }

    void settle() {
        // Sessions settle first, then the main queue, because session callbacks queue the
        // delegate's field writes there.
        WatchConnectivity::Testing::settle({phone.get(), watch.get()});
        Foundation::runMainQueueUntilIdle();
    }

    // What reached the phone after its own activation.
    std::vector<RecordingDelegate::Event> phoneReceived() {
        auto events = phoneDelegate->events();
        std::erase_if(events, [](auto& e) { return e.name == "activationDidComplete"; });
        return events;
    }

    std::shared_ptr<WCLink> link;
    std::shared_ptr<WCSession> phone;
    std::shared_ptr<WCSession> watch;
    std::shared_ptr<RecordingDelegate> phoneDelegate = std::make_shared<RecordingDelegate>();
};

struct Fields {
    std::optional<double> score;
    std::string zoneName;
    std::optional<NextBiteWindow> nextWindow;
    bool activeTrip = false;
    std::optional<Date> updatedAt;
    bool hasData = false;
    bool operator==(const Fields&) const = default;
};

Fields fieldsOf(const WatchSessionDelegate& d) {
    return {d.score(), d.zoneName(), d.nextWindow(), d.activeTrip(), d.updatedAt(), d.hasData()};
}

// Lets gtest print a Fields value when an expectation fails.
void PrintTo(const Fields& f, std::ostream* os) {
    *os << "score=" << (f.score ? std::to_string(*f.score) : "-") << " zone=" << f.zoneName
        << " window=" << (f.nextWindow ? std::to_string(f.nextWindow->peakTs) + "/" + f.nextWindow->zoneName : "-")
        << " trip=" << f.activeTrip << " updated=" << (f.updatedAt ? f.updatedAt->iso8601() : "-")
        << " hasData=" << f.hasData;
}

}  // namespace

TEST_F(WatchSessionDelegateTest, AppliesTheLastContextAtActivationOnTheMainQueueHasDataLast) {
    // Built by hand instead of with start, so an observer can subscribe before the sessions settle
    // and before the main queue runs.
    link = WCLink::create();
    auto store = std::make_shared<WCSessionStore>();
    store->setReceivedApplicationContext(fullContext);
    watch = WCSession::create(link->end(WCDevice::watch), store);
    phone = WCSession::create(link->end(WCDevice::phone));

    auto object = WatchSessionDelegate::create(watch, {"BrookwiseWatch"});
    Names changed;
    bool onMain = true;
    auto subscription = object->observe([&](std::string_view field) {
        changed.emplace_back(field);
        onMain = onMain && Foundation::DispatchQueue::main().isCurrent();
    });
    WatchConnectivity::Testing::settle({watch.get()});
    EXPECT_EQ(fieldsOf(*object), Fields{});  // decoded off main; nothing assigned until main runs
    Foundation::runMainQueueUntilIdle();

    EXPECT_EQ(watch->delegate(), object);
    EXPECT_EQ(watch->activationState(), WCSessionActivationState::activated);
    // Notifications follow applyContext's assignment order with hasData last. The observer also
    // records whether each one came on the main queue.
    EXPECT_EQ(changed, (Names{"score", "zoneName", "activeTrip", "nextWindow", "updatedAt", "hasData"}));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(fieldsOf(*object), (Fields{84.5, "Bodega Bay", NextBiteWindow{1'750'000'600'000.0, 91, "Bodega Bay"},
                                         true, Date{1'750'000'000}, true}));
}

TEST_F(WatchSessionDelegateTest, EmptyContextAtActivationShowsNothingButAnyLaterContextIsAppliedWhole) {
    // The default start passes an empty last context, so activation applies nothing and hasData
    // stays false.
    auto object = start();
    EXPECT_EQ(watch->activationState(), WCSessionActivationState::activated);
    EXPECT_EQ(fieldsOf(*object), Fields{});

    phone->updateApplicationContext(fullContext);
    settle();
    EXPECT_EQ(object->zoneName(), "Bodega Bay");

    phone->updateApplicationContext({{"currentZoneScore", 72}});
    settle();
    // A context holding only a score clears the zone name, window, trip and time, while hasData
    // stays true.
    EXPECT_EQ(fieldsOf(*object), (Fields{72, "", std::nullopt, false, std::nullopt, true}));

    phone->updateApplicationContext({});
    settle();
    // Unlike at activation, an empty context received later is applied and resets every field but
    // hasData.
    EXPECT_EQ(fieldsOf(*object), (Fields{std::nullopt, "", std::nullopt, false, std::nullopt, true}));

    // Contexts land in the order they arrived: the newest wins.
    for (int i = 1; i <= 20; ++i) phone->updateApplicationContext({{"currentZoneScore", i}});
    settle();
    EXPECT_EQ(object->score(), 20);
}

TEST_F(WatchSessionDelegateTest, SampleDataOnlyForTheExactLaunchArgument) {
    // Sample data reads Date::now from this clock: 1'750'000'000.5 s plus 2820 s gives a peak of
    // 1'750'002'820'500 ms.
    auto clock = std::make_shared<Foundation::ManualClock>(1'750'000'000.5);
    Foundation::ScopedClock scoped(clock);
    struct Case {
        std::vector<std::string> arguments;
        bool sample;
    };
    // Only an element exactly equal to SCREENSHOT_MODE counts, wherever it sits and however often.
    // A different case, a suffix, a leading space and an empty list all miss.
    const std::vector<Case> cases = {
        {{"BrookwiseWatch", "SCREENSHOT_MODE"}, true},
        {{"SCREENSHOT_MODE"}, true},
        {{"BrookwiseWatch", "-x", "SCREENSHOT_MODE", "SCREENSHOT_MODE"}, true},
        {{"BrookwiseWatch", "screenshot_mode"}, false},
        {{"BrookwiseWatch", "SCREENSHOT_MODE=1"}, false},
        {{"BrookwiseWatch", " SCREENSHOT_MODE"}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        // Each case gets a fresh recorder, since start replaces the phone session and
        // phoneReceived reads this delegate.
        phoneDelegate = std::make_shared<RecordingDelegate>();
        auto object = start({}, {}, c.arguments);
        if (!c.sample) {
            EXPECT_EQ(watch->activationState(), WCSessionActivationState::activated);
            EXPECT_FALSE(object->hasData());
            continue;
        }
        EXPECT_EQ(fieldsOf(*object),
                  (Fields{84, "Bodega Bay", NextBiteWindow{1'750'002'820'500.0, 91, "Bodega Bay"}, false,
                          Date{1'750'000'000.5}, true}));
        // In sample mode the session is never activated and gets no delegate, so sendToPhone drops
        // both sends below.
        EXPECT_EQ(watch->activationState(), WCSessionActivationState::notActivated);
        EXPECT_EQ(watch->delegate(), nullptr);
        object->sendToPhone({{"type", "END_TRIP"}});
        object->sendWaterReading(18, 1.5);
        settle();
        EXPECT_TRUE(phoneReceived().empty());
    }
}

TEST_F(WatchSessionDelegateTest, WithoutSessionSupportNothingHappens) {
    WCLinkConditions conditions;
    conditions.watch.supported = false;
    // fullContext sits in the store but is never applied, because an unsupported session is not
    // activated.
    auto object = start(conditions, fullContext);
    EXPECT_EQ(watch->activationState(), WCSessionActivationState::notActivated);
    EXPECT_EQ(watch->delegate(), nullptr);
    EXPECT_EQ(fieldsOf(*object), Fields{});
}

TEST_F(WatchSessionDelegateTest, MessagesGoImmediatelyOrQueuedOrNowhere) {
    struct Case {
        const char* name;
        std::function<void(WCLinkConditions&)> setUp;
        bool phoneActivatesLate;
        Names received;
    };
    // A reachable phone gets a message. A failed message, an unreachable phone or a phone not yet
    // activated gets a user-info transfer. A watch session still activating, or one whose
    // activation failed, sends nothing.
    const std::vector<Case> cases = {
        {"reachable", [](WCLinkConditions&) {}, false, {"didReceiveMessage"}},
        {"immediate send fails", [](WCLinkConditions& c) { c.failingMessages = true; }, false,
         {"didReceiveUserInfo"}},
        {"phone's session not up yet", [](WCLinkConditions& c) { c.phone.activationDelay = 3600; }, true,
         {"didReceiveUserInfo"}},
        {"unreachable", [](WCLinkConditions& c) { c.reachable = false; }, false, {"didReceiveUserInfo"}},
        {"watch still activating", [](WCLinkConditions& c) { c.watch.activationDelay = 3600; }, false, {}},
        {"activation failed", [](WCLinkConditions& c) {
             c.watch.activationOutcome = WCSessionActivationState::notActivated;
         }, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WCLinkConditions conditions;
        c.setUp(conditions);
        phoneDelegate = std::make_shared<RecordingDelegate>();
        auto object = start(conditions);
        const Dictionary message{{"type", "END_TRIP"}};
        object->sendToPhone(message);
        settle();
        // The test expects the queued transfer to appear only after a new phone session is created
        // with no delay and activated.
        if (c.phoneActivatesLate) {
            EXPECT_TRUE(phoneReceived().empty());
            link->update([](WCLinkConditions& l) { l.phone.activationDelay = 0; });
            phone = WCSession::create(link->end(WCDevice::phone));  // the phone app launches again
            phone->setDelegate(phoneDelegate);
            phone->activate();
            settle();
        }
        auto received = phoneReceived();
        Names names;
        for (auto& e : received) {
            names.push_back(e.name);
            // Whichever route it took, the body arrives unchanged.
            EXPECT_EQ(e.body, message);
        }
        EXPECT_EQ(names, c.received);
    }
}

TEST_F(WatchSessionDelegateTest, WaterReadingCarriesDepthOnlyWhenKnown) {
    // 1'750'000'000.25 s gives a ts of 1'750'000'000'250 ms for both readings.
    auto clock = std::make_shared<Foundation::ManualClock>(1'750'000'000.25);
    Foundation::ScopedClock scoped(clock);
    auto object = start();
    object->sendWaterReading(18.5, std::nullopt);
    object->sendWaterReading(-1.0, 0.0);
    settle();
    auto received = phoneReceived();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].body,
              (Dictionary{{"type", "WATER_READING"}, {"tempC", 18.5}, {"ts", 1'750'000'000'250.0}}));
    // An engaged depth of 0.0 is still sent, while nullopt leaves out depthM.
    EXPECT_EQ(received[1].body, (Dictionary{{"type", "WATER_READING"},
                                            {"tempC", -1.0},
                                            {"ts", 1'750'000'000'250.0},
                                            {"depthM", 0.0}}));
}

TEST_F(WatchSessionDelegateTest, SharedIsOneObjectOnTheDefaultSession) {
    // Eight threads race on the first call. All must get the same object, and it must be the
    // default session's delegate.
    std::vector<std::shared_ptr<WatchSessionDelegate>> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = WatchSessionDelegate::shared(); });
    }
    for (auto& t : threads) t.join();
    for (auto& s : seen) EXPECT_EQ(s, seen.front());
    EXPECT_EQ(WCSession::defaultSession()->delegate(), seen.front());
}
