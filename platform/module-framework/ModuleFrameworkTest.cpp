/*
 * Exercises the module framework from end to end. CompassModule declares constants, one event and
 * async functions covering return values, records, self-settled promises, thrown errors and
 * events. The ModuleTest fixture builds it through makeNativeModule with a sink that records every
 * event heard, and it blocks on each call's outcome through a std::promise. Separate tests cover
 * BaseAppDelegate fanning calls out to registered subscribers, module registration reaching a
 * runtime, and value conversion. The globals constantReads, hooks and subscriberLog are shared
 * across tests and reset where each test needs it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/module-framework/BaseAppDelegate.h"
#include "platform/module-framework/Convert.h"
#include "platform/module-framework/Module.h"
#include "platform/module-framework/ModuleProvider.h"
#include "platform/script-runtime/Runtime.h"

namespace {

using Foundation::Array;
using Foundation::Dictionary;
using Foundation::Value;
using ScriptRuntime::CallOutcome;

// Transfer is a record: recordFields lists its fields in the order they appear as dictionary keys.
// Keys missing on input leave the member defaults in place.
struct Transfer {
    std::string uri;
    double process = 0;
    bool paused = false;
    std::optional<std::int64_t> size;
    static constexpr auto recordFields() {
        return std::make_tuple(
            Modules::field("uri", &Transfer::uri), Modules::field("process", &Transfer::process),
            Modules::field("paused", &Transfer::paused), Modules::field("size", &Transfer::size));
    }
};

// This counter is never reset, so tests compare successive reads, not absolute values.
std::atomic<int> constantReads{0};
std::vector<std::string> hooks;  // written by the create and destroy hooks, on the test's thread

class CompassModule : public Modules::Module {
public:
    Modules::ModuleDefinition definition() override {
        return Modules::ModuleDefinition("Compass")
            .constants([] {
                // Pre-increment gives each read a new number: a read returning 5 is followed by
                // one returning 6.
                return Dictionary{{"reads", Value(++constantReads)}};
            })
            .events({"heading"})
            .asyncFunction("onQueue", [] { return Modules::asyncFunctionQueue().isCurrent(); })
            .asyncFunction("transfers",
                           [](std::string uri, std::optional<Dictionary> metadata) {
                               // A passed dictionary makes paused true and an absent one makes it
                               // false; the empty size becomes null.
                               return std::vector<Transfer>{{uri, 0.5, metadata.has_value(), std::nullopt}};
                           })
            .asyncFunction("count",
                           [](std::vector<Transfer> transfers, std::int32_t extra) {
                               // Each array element converts to a Transfer. Two elements with
                               // extra 2 give 4.
                               return static_cast<std::int64_t>(transfers.size()) + extra;
                           })
            .asyncFunction(
                "refuse",
                [](Modules::Promise promise) { promise.reject("111", "Init File Transfer failed"); })
            .asyncFunction("later",
                           [](Modules::Promise promise) {
                               // The detached thread holds its own copy of the promise and settles
                               // it after the function has returned.
                               std::thread([promise] { promise.resolve(std::string("late")); }).detach();
                           })
            .asyncFunction("fail",
                           []() -> bool { throw Foundation::makeError("WCErrorDomain", 7004, "Not paired"); })
            .asyncFunction("emit",
                           [this] {
                               // heading is declared, so this event reaches the sink.
                               sendEvent("heading", {{"degrees", Value(90)}});
                               // undeclared is not among the definition's events, so nothing is
                               // heard for it.
                               sendEvent("undeclared");
                           })
            .onCreate([] { hooks.push_back("create"); })
            .onDestroy([] { hooks.push_back("destroy"); });
    }
};

// Waits at most 30 seconds. On timeout it records a failure and returns a rejection, so a lost
// callback fails the test instead of hanging it.
CallOutcome await(std::future<CallOutcome> future) {
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "no outcome";
        return CallOutcome::reject("timeout", "");
    }
    return future.get();
}

// The sink runs on whatever thread sends the event, so reads and writes go through the mutex.
struct Heard {
    std::mutex mutex;
    std::vector<std::string> events;
};

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks.clear();
        // A hand-written ModuleClass replaces ModuleClass::of so that the fixture keeps its own
        // pointer to the instance.
        Modules::ModuleClass keeping{"CompassModule", [this] {
                                         compass_ = std::make_shared<CompassModule>();
                                         return compass_;
                                     }};
        // Each event is recorded as module name, a dot, event name, a space and the body's debug
        // description.
        module_ = Modules::makeNativeModule(keeping, [this](auto& m, auto& e, Value b) {
            std::lock_guard lock(heard_.mutex);
            heard_.events.push_back(m + "." + e + " " + b.debugDescription());
        });
    }

    CallOutcome call(const std::string& function, Array arguments = {}) {
        // std::promise is move-only, so it is shared through a pointer to keep the done callback
        // copyable.
        auto promise = std::make_shared<std::promise<CallOutcome>>();
        module_->call(function, std::move(arguments),
                      [promise](CallOutcome o) { promise->set_value(std::move(o)); });
        return await(promise->get_future());
    }

    Heard heard_;
    std::shared_ptr<CompassModule> compass_;  // kept past its destruction, as a session callback would
    std::shared_ptr<ScriptRuntime::NativeModule> module_;
};

TEST_F(ModuleTest, DefinitionGivesNameConstantsAndFunctionsThatSettlePromisesOnTheFrameworkQueue) {
    EXPECT_EQ(module_->name(), "Compass");
    EXPECT_EQ(hooks, std::vector<std::string>{"create"});
    EXPECT_EQ(module_->eventNames(), std::vector<std::string>{"heading"});
    // Two reads that differ by one show the constants are re-read each time.
    auto first = module_->constants().at("reads");
    EXPECT_EQ(module_->constants().at("reads"), Value(*first.asInteger() + 1));

    EXPECT_EQ(call("onQueue"), CallOutcome::resolve(Value(true)));
    // The record fields come back as a dictionary in recordFields order, with the empty optional
    // size as null.
    EXPECT_EQ(call("transfers", {Value("file:///a"), Value(Dictionary{})}),
              CallOutcome::resolve(Value(Array{Value(Dictionary{{"uri", Value("file:///a")},
                                                                {"process", Value(0.5)},
                                                                {"paused", Value(true)},
                                                                {"size", Value()}})})));
    // A missing trailing optional is absent.
    EXPECT_EQ(call("transfers", {Value("file:///a")}).value.asArray()->at(0).find("paused")->asBool(), false);
    // A rejection issued by the body arrives with its code and message unchanged.
    EXPECT_EQ(call("refuse"), CallOutcome::reject("111", "Init File Transfer failed"));
    EXPECT_EQ(call("later"), CallOutcome::resolve(Value("late")));
    // The thrown Foundation::Error's numeric code arrives as the string "7004", with its
    // description as the message.
    EXPECT_EQ(call("fail"), CallOutcome::reject("7004", "Not paired"));
    EXPECT_EQ(call("nope").code, "E_NO_FUNCTION");
}

TEST_F(ModuleTest, ArgumentsThatDoNotFitRejectTheCall) {
    struct Case {
        std::string function;
        Array arguments;
        std::string message;
    };
    // Messages are prefixed "Module.function:", then the 1-based argument number and any nested
    // path such as "[0]: process:". The arity check throws before conversion, so it has no
    // argument prefix. Here 1 << 40 is 1099511627776, beyond int32.
    std::vector<Case> cases{
        {"transfers", {Value(1)}, "Compass.transfers: argument 1: expected a string, got integer"},
        {"transfers", {}, "Compass.transfers: argument 1: expected a string, got null"},
        {"transfers",
         {Value("a"), Value(Array{})},
         "Compass.transfers: argument 2: expected a dictionary, got array"},
        {"transfers", {Value("a"), Value(), Value()}, "Compass.transfers: takes 2 argument(s), got 3"},
        {"count",
         {Value(Array{Value(Dictionary{{"process", Value("half")}})}), Value(1)},
         "Compass.count: argument 1: [0]: process: expected a number, got string"},
        {"count",
         {Value(Array{}), Value(1.5)},
         "Compass.count: argument 2: expected a whole number, got 1.500000"},
        {"count",
         {Value(Array{}), Value(std::int64_t{1} << 40)},
         "Compass.count: argument 2: the number 1099511627776 is out of range"},
        {"count",
         {Value(Array{}), Value(true)},
         "Compass.count: argument 2: expected a whole number, got boolean"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(call(c.function, c.arguments), CallOutcome::reject("E_ARGUMENTS", c.message)) << c.message;
    }
    // What does fit: a whole real for an integer, a record with keys missing (their defaults stay).
    EXPECT_EQ(
        call("count", {Value(Array{Value(Dictionary{}), Value(Dictionary{{"size", Value(3)}})}), Value(2.0)}),
        CallOutcome::resolve(Value(4)));
}

TEST_F(ModuleTest, EventsPassOnlyWhenDeclaredAndUntilTheModuleIsDestroyed) {
    // emit's body returns void, so the call resolves with null.
    EXPECT_EQ(call("emit"), CallOutcome::resolve(Value()));
    module_->invalidate();
    EXPECT_EQ(hooks, (std::vector<std::string>{"create", "destroy"}));
    // After invalidate, calls are rejected before anything is queued.
    EXPECT_EQ(call("emit").code, "E_INVALIDATED");
    // compass_ still exists, but this event sent after invalidate is not heard.
    compass_->sendEvent("heading", {{"degrees", Value(180)}});
    std::lock_guard lock(heard_.mutex);
    // Only the declared event sent before invalidation was heard.
    EXPECT_EQ(heard_.events, std::vector<std::string>{"Compass.heading {\"degrees\":90}"});
}

// ---- The app-delegate base and the provider ----

struct SubscriberLog {
    std::vector<std::string> calls;
    std::vector<std::shared_ptr<UIKit::UIUserActivityRestoring>> restorables;
};
// Both Subscriber instantiations write here. The test resets it before use.
SubscriberLog subscriberLog;

template <bool Handles>
class Subscriber : public Modules::AppDelegateSubscriber {
public:
    bool applicationDidFinishLaunchingWithOptions(UIKit::UIApplication&,
                                                  const std::optional<Dictionary>& options) override {
        subscriberLog.calls.push_back(std::string("launch ") + (options ? "some" : "none"));
        // Subscriber<true> answers false at launch and Subscriber<false> answers true.
        return !Handles;  // ignored either way
    }
    bool applicationOpenURL(UIKit::UIApplication&, const Foundation::URL& url, const Dictionary&) override {
        subscriberLog.calls.push_back("open " + url.absoluteString());
        return Handles;
    }
    bool applicationContinueUserActivity(UIKit::UIApplication&, const UIKit::NSUserActivity& activity,
                                         const UIKit::RestorationHandler& handler) override {
        subscriberLog.calls.push_back("continue " + activity.activityType());
        // Only the handling subscriber calls the restoration handler, passing the shared
        // restorables.
        if (Handles) handler(subscriberLog.restorables);
        return Handles;
    }
};

// Overrides nothing, so calls to it leave no trace in subscriberLog.
class Bystander : public Modules::AppDelegateSubscriber {};

TEST(BaseAppDelegateTest, HandsEveryCallToEverySubscriberAndAnswersByTheRules) {
    auto bystander = Modules::registerAppDelegateSubscriber(Modules::SubscriberClass::of<Bystander>());
    auto declining =
        Modules::registerAppDelegateSubscriber(Modules::SubscriberClass::of<Subscriber<false>>("No"));
    auto handling =
        Modules::registerAppDelegateSubscriber(Modules::SubscriberClass::of<Subscriber<true>>("Yes"));
    UIKit::UIApplication app;
    auto url = *Foundation::URL::parse("brookwise://ear-live");
    UIKit::NSUserActivity activity("com.brookwise.trip");
    std::optional<UIKit::RestorableObjects> restored;
    UIKit::RestorationHandler handler = [&](std::optional<UIKit::RestorableObjects> objects) {
        restored = objects;
    };
    subscriberLog = {};
    // One null entry is enough to check that the handler receives exactly this list.
    subscriberLog.restorables = {nullptr};

    Modules::BaseAppDelegate both;
    UIKit::HandlingReport::begin();
    // Launch answers true even though the handling subscriber returned false.
    EXPECT_TRUE(both.applicationDidFinishLaunchingWithOptions(app, std::nullopt));
    EXPECT_TRUE(both.applicationOpenURL(app, url, {}));
    EXPECT_TRUE(both.applicationContinueUserActivity(app, activity, handler));
    // Only the open-URL and continue-activity answers from "Yes" are reported, not launch.
    EXPECT_EQ(UIKit::HandlingReport::finish(),
              (std::vector<std::string>{"subscriber Yes", "subscriber Yes"}));
    // Each call reaches both Subscriber instances, hence the pairs; Bystander adds nothing.
    EXPECT_EQ(subscriberLog.calls,
              (std::vector<std::string>{"launch none", "launch none", "open brookwise://ear-live",
                                        "open brookwise://ear-live", "continue com.brookwise.trip",
                                        "continue com.brookwise.trip"}));
    ASSERT_TRUE(restored);
    EXPECT_EQ(*restored, subscriberLog.restorables);

    // After cancelling, only the declining subscriber stays registered. Launch still answers true,
    // while the other two answer false.
    handling.cancel();
    Modules::BaseAppDelegate decliningOnly;
    EXPECT_TRUE(decliningOnly.applicationDidFinishLaunchingWithOptions(app, Dictionary{}));
    EXPECT_FALSE(decliningOnly.applicationOpenURL(app, url, {}));
    EXPECT_FALSE(decliningOnly.applicationContinueUserActivity(app, activity, handler));
}

TEST(ModuleProviderTest, RegisteredModulesReachRuntimesMadeWithTheGeneratedDependencyProvider) {
    // Other registrations may already exist, so the test counts relative to this size.
    auto before = Modules::ModuleProvider::getModuleClasses().size();
    {
        Modules::RegisterModule<CompassModule> registration;
        auto classes = Modules::ModuleProvider::getModuleClasses();
        ASSERT_EQ(classes.size(), before + 1);
        EXPECT_EQ(classes.back().className, "CompassModule");

        Modules::BaseAppDelegate appDelegate;  // puts the framework's modules into the runtime
        // The create hook runs when the runtime makes the module, so earlier entries are cleared
        // first.
        hooks.clear();
        auto runtime =
            ScriptRuntime::Runtime::make({"main", nullptr, std::nullopt, nullptr,
                                          std::make_shared<ScriptRuntime::GeneratedDependencyProvider>()});
        EXPECT_EQ(await(runtime->callFunction("Compass", "onQueue")), CallOutcome::resolve(Value(true)));
        auto withoutProvider =
            ScriptRuntime::Runtime::make({"main", nullptr, std::nullopt, nullptr, nullptr});
        // A runtime made without the generated dependency provider never gets Compass.
        EXPECT_EQ(await(withoutProvider->callFunction("Compass", "onQueue")).code, "E_NO_MODULE");
        // Releasing the runtime destroys its module, which runs the destroy hook.
        runtime.reset();
        EXPECT_EQ(hooks, (std::vector<std::string>{"create", "destroy"}));
    }
    EXPECT_EQ(Modules::ModuleProvider::getModuleClasses().size(), before);
}

TEST(ConvertTest, ValuesCrossBothWaysWithTheirTypesKept) {
    auto url = *Foundation::URL::parse("brookwise://zone/25.0/-80.5");
    EXPECT_EQ(Modules::toValue(url), Value("brookwise://zone/25.0/-80.5"));
    EXPECT_EQ(Modules::fromValue<Foundation::URL>(Value("brookwise://ear-live")).absoluteString(),
              "brookwise://ear-live");
    // An empty string is not accepted as a URL.
    EXPECT_THROW(Modules::fromValue<Foundation::URL>(Value("")), Modules::ArgumentError);
    EXPECT_EQ(Modules::toValue(std::optional<double>()), Value());
    EXPECT_EQ(Modules::fromValue<std::optional<bool>>(Value()), std::nullopt);
    // There is no coercion between bools, integers and strings, and a negative number does not
    // become unsigned.
    EXPECT_THROW(Modules::fromValue<bool>(Value(1)), Modules::ArgumentError);
    EXPECT_THROW(Modules::fromValue<std::int64_t>(Value("1")), Modules::ArgumentError);
    EXPECT_THROW(Modules::fromValue<std::uint32_t>(Value(-1)), Modules::ArgumentError);
    // 9.3e18 is above the int64 maximum (about 9.22e18) and is rejected; -9.2e18 fits and converts
    // exactly.
    EXPECT_THROW(Modules::fromValue<std::int64_t>(Value(9.3e18)), Modules::ArgumentError);
    EXPECT_EQ(Modules::fromValue<std::int64_t>(Value(-9.2e18)), std::int64_t{-9200000000000000000});
    EXPECT_EQ(Modules::fromValue<double>(Value(3)), 3.0);
    // Beyond int64 an unsigned number goes as a real (never wrapped to a negative integer) and comes back.
    EXPECT_EQ(Modules::toValue(std::uint64_t{9419645980980180992u}), Value(9419645980980180992.0));
    EXPECT_EQ(Modules::fromValue<std::uint64_t>(Modules::toValue(std::uint64_t{9419645980980180992u})),
              std::uint64_t{9419645980980180992u});
    EXPECT_EQ(Modules::toValue(std::uint64_t{9223372036854775807u}), Value(std::int64_t{9223372036854775807}));

    Transfer t{"file:///x", 1, true, 42};
    // The record goes to a dictionary and back, with every field, including the optional size,
    // preserved.
    auto back = Modules::fromValue<Transfer>(Modules::toValue(t));
    EXPECT_EQ(back.uri, t.uri);
    EXPECT_EQ(back.process, t.process);
    EXPECT_EQ(back.paused, t.paused);
    EXPECT_EQ(back.size, t.size);
}

}  // namespace
