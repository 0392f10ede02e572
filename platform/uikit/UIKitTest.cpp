/*
 * Tests UIApplicationMain end to end. Each test runs it with an argument list and a registered
 * delegate class, then checks what the delegate wrote into the shared journal and which lines
 * reached the device console. The fixture clears the journal, redirects the console into lines_
 * and saves the bundle path, and puts the sink and path back afterwards because UIApplicationMain
 * changes both. RecordingDelegate answers each delivery according to its URL; HoldingDelegate
 * keeps the app open from a worker thread to show that a hold delays the end. A last test checks
 * the compact rectangle text.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/ProcessInfo.h"
#include "platform/uikit/ClassRegistry.h"
#include "platform/uikit/DeviceConsole.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationMain.h"

namespace {

using namespace UIKit;

// Global, because delegates are made by the registry from a class name and the test holds no
// pointer to them; SetUp clears it.
struct Journal {
    std::vector<std::string> events;
    std::vector<std::string> restored;
};
Journal journal;

// Records the type of each activity it restores, which shows that the system's handler calls the
// objects it is handed.
class Restorable : public UIUserActivityRestoring {
public:
    void restoreUserActivityState(const NSUserActivity& activity) override {
        journal.restored.push_back(activity.activityType());
    }
};

namespace inner {
// Lives in a namespace so that the registry's unqualified class name shows.
class RecordingDelegate : public UIApplicationDelegate {
public:
    // Records whether launch runs on the main queue, that no launch options arrive, and that the
    // application passed in is the shared one.
    bool applicationDidFinishLaunchingWithOptions(
        UIApplication& application, const std::optional<Foundation::Dictionary>& options) override {
        journal.events.push_back(std::string("launch on main queue: ") +
                                 (Foundation::DispatchQueue::isMainThreadContext() ? "yes" : "no") +
                                 ", options: " + (options ? "some" : "none") + ", shared: " +
                                 (&UIApplication::sharedApplication() == &application ? "yes" : "no"));
        return true;
    }
    bool applicationOpenURL(UIApplication&, const Foundation::URL& url,
                            const Foundation::Dictionary&) override {
        journal.events.push_back("open " + url.absoluteString());
        // Only this URL notes a handler, so its console line names "tester" instead of the
        // delegate.
        if (url.absoluteString() == "brookwise://noted") HandlingReport::noteHandledBy("tester");
        return url.absoluteString() != "brookwise://refused";
    }
    bool applicationContinueUserActivity(UIApplication&, const NSUserActivity& activity,
                                         const RestorationHandler& restorationHandler) override {
        journal.events.push_back("continue " + activity.activityType() + " " +
                                 (activity.webpageURL() ? activity.webpageURL()->absoluteString() : "-"));
        // Hands one Restorable to the handler and then returns false, so the delivery reads "not
        // handled" even though restoration still happened.
        restorationHandler(RestorableObjects{std::make_shared<Restorable>()});
        return false;
    }
};
}  // namespace inner

class UIApplicationMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        journal = {};
        // The previous sink is kept so TearDown can put it back.
        previousSink_ = DeviceConsole::setSink([this](const std::string& line) { lines_.push_back(line); });
        previousBundlePath_ = Foundation::Bundle::main().bundlePath();
    }
    void TearDown() override {
        DeviceConsole::setSink(std::move(previousSink_));
        Foundation::Bundle::main().setBundlePath(previousBundlePath_);
    }

    // argv points into arguments, which outlive the call; no principal class is named, so a plain
    // UIApplication is made.
    int run(std::vector<std::string> arguments, const std::optional<std::string>& delegateName) {
        std::vector<char*> argv;
        for (auto& a : arguments) argv.push_back(a.data());
        return UIApplicationMain(static_cast<int>(argv.size()), argv.data(), std::nullopt, delegateName);
    }

    std::vector<std::string> lines_;
    DeviceConsole::Sink previousSink_;
    std::string previousBundlePath_;
};

TEST_F(UIApplicationMainTest, LaunchesTheNamedDelegateThenAnswersEachDeliveryAndEnds) {
    auto name = NSStringFromClass<inner::RecordingDelegate>();
    // The registry names the class without its namespace.
    EXPECT_EQ(name, "RecordingDelegate");

    // An unknown app flag and an empty URL sit among the deliveries: the flag is passed through
    // untouched, and the empty text is answered "not a URL" without reaching the delegate.
    int status =
        run({"Brookwise", "--bundle", "/tmp/app-bundle", "--open-url", "brookwise://noted", "--app-flag",
             "--open-url", "brookwise://zone/25.0/-80.5", "--open-url", "brookwise://refused", "--open-url",
             "", "--continue-activity", "NSUserActivityTypeBrowsingWeb:https://brookwise.app/a",
             "--continue-activity", "com.brookwise.trip"},
            name);

    EXPECT_EQ(status, 0);
    // Index 5 counts from the program name: Brookwise, --bundle, its folder, --open-url, its URL,
    // then the flag.
    EXPECT_EQ(Foundation::ProcessInfo::processInfo().arguments().at(5), "--app-flag");
    EXPECT_EQ(Foundation::Bundle::main().bundlePath(), "/tmp/app-bundle");
    // The empty URL has no journal entry, because it is rejected before the delegate runs.
    EXPECT_EQ(journal.events, (std::vector<std::string>{
                                  "launch on main queue: yes, options: none, shared: yes",
                                  "open brookwise://noted",
                                  "open brookwise://zone/25.0/-80.5",
                                  "open brookwise://refused",
                                  "continue NSUserActivityTypeBrowsingWeb https://brookwise.app/a",
                                  "continue com.brookwise.trip -",
                              }));
    // Both activities read "not handled" because the delegate returns false for each of them.
    EXPECT_EQ(lines_,
              (std::vector<std::string>{
                  "open-url brookwise://noted -> handled by tester",
                  "open-url brookwise://zone/25.0/-80.5 -> handled by the app delegate",
                  "open-url brookwise://refused -> not handled",
                  "open-url  -> not a URL",
                  "continue-activity NSUserActivityTypeBrowsingWeb https://brookwise.app/a -> not handled",
                  "continue-activity com.brookwise.trip -> not handled",
              }));
    // The system's restoration handler restores what it is handed.
    EXPECT_EQ(journal.restored,
              (std::vector<std::string>{"NSUserActivityTypeBrowsingWeb", "com.brookwise.trip"}));
}

TEST_F(UIApplicationMainTest, UnknownDelegateClassEndsAtOnce) {
    // An unknown name returns 1 before the main loop starts, so launch never runs.
    EXPECT_EQ(run({"Brookwise"}, "NoSuchDelegate"), 1);
    EXPECT_TRUE(journal.events.empty());
    // A class that is known but no delegate cannot be one either.
    auto name = NSStringFromClass<Restorable>();
    EXPECT_EQ(ClassRegistry::shared().makeDelegate(name), nullptr);
    EXPECT_EQ(run({"Brookwise"}, name), 1);
}

// Takes a hold at launch and releases it from a worker thread, but only after a probe block queued
// behind the system's final block has run.
class HoldingDelegate : public UIApplicationDelegate {
public:
    bool applicationDidFinishLaunchingWithOptions(UIApplication& application,
                                                  const std::optional<Foundation::Dictionary>&) override {
        // The token moves into the thread, so the hold lasts until the worker resets it.
        worker_ = std::thread([hold = application.holdOpen()]() mutable {
            // Once this probe has run, the system has made its deliveries: without the hold it would end now.
            auto probe = std::make_shared<std::promise<void>>();
            Foundation::DispatchQueue::main().async([probe] { probe->set_value(); });
            if (probe->get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready) {
                // Queued while the hold is still taken, so it appears in the journal only if the
                // loop kept running past the deliveries.
                Foundation::DispatchQueue::main().async([] { journal.events.push_back("late block"); });
            }
            // Dropping the last hold fires the application's callback, which ends the loop.
            hold.reset();
        });
        return true;
    }
    ~HoldingDelegate() override {
        // The worker is joined when the delegate is destroyed, which the test brings about by
        // clearing the shared application.
        if (worker_.joinable()) worker_.join();
    }

private:
    std::thread worker_;
};

TEST_F(UIApplicationMainTest, AHoldKeepsTheAppRunningUntilItIsReleased) {
    EXPECT_EQ(run({"Brookwise"}, NSStringFromClass<HoldingDelegate>()), 0);
    EXPECT_EQ(journal.events, std::vector<std::string>{"late block"});
    UIApplication::setSharedApplication(nullptr);  // joins the worker
}

TEST(GeometryTest, DescribesFramesCompactly) {
    EXPECT_EQ(describe(CGRectMake(0, 0, 393, 852)), "(0, 0, 393, 852)");
    // Negative zero prints as 0, and very large values print in exponent form.
    EXPECT_EQ(describe(CGRectMake(-0.0, 10.5, 1e20, 0.25)), "(0, 10.5, 1e+20, 0.25)");
}

}  // namespace
