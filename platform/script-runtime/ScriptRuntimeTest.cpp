/*
 * Tests starting runtimes through the factory, bridge and package modules, event and link
 * delivery, the bundle declaration scan and the line console. The fixture writes a bundle into a
 * per-process temporary folder and redirects the device console into console_. It also installs an
 * engine factory that records the thread and source of each engine start; TearDown restores both.
 * Helpers wait on the script queue, or on call futures with a 30-second limit.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/script-runtime/BridgeModule.h"
#include "platform/script-runtime/LinkingManager.h"
#include "platform/script-runtime/Runtime.h"
#include "platform/script-runtime/RuntimeFactory.h"
#include "platform/script-runtime/RuntimeLog.h"
#include "platform/script-runtime/ScriptConsole.h"
#include "platform/uikit/DeviceConsole.h"
#include "platform/uikit/UIApplication.h"

namespace {

using namespace ScriptRuntime;
namespace fs = std::filesystem;
using Foundation::Value;

// Waits for everything the script thread has been handed so far.
void drainScriptThread() {
    scriptQueue().sync([] {});
}

CallOutcome await(std::future<CallOutcome> future) {
    // A timeout is recorded as a failure and returned as a rejection with code "timeout", so the
    // test goes on instead of hanging.
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "no outcome";
        return CallOutcome::reject("timeout", "");
    }
    return future.get();
}

class FixedDelegate : public RuntimeFactoryDelegate {
public:
    explicit FixedDelegate(std::optional<Foundation::URL> url) : url_(std::move(url)) {}
    std::optional<Foundation::URL> sourceURLForBridge(const Bridge& bridge) override {
        // Records whether the bridge already had a URL when asked. It starts true, so a delegate
        // that is never asked fails the check.
        bridgeHeldURL = bridge.bundleURL().has_value();
        // Goes through the base so the test covers the default forwarding to bundleURL.
        return RuntimeFactoryDelegate::sourceURLForBridge(bridge);
    }
    std::optional<Foundation::URL> bundleURL() override { return url_; }
    bool bridgeHeldURL = true;

private:
    std::optional<Foundation::URL> url_;
};

struct EngineStart {
    std::thread::id thread;
    std::optional<ScriptSource> source;
};

class RecordingEngine : public ScriptEngine {
public:
    explicit RecordingEngine(std::vector<EngineStart>* starts) : starts_(starts) {}
    void start(Runtime&, const std::optional<ScriptSource>& source) override {
        // run returns only after start, so the test reads starts_ after each push.
        starts_->push_back({std::this_thread::get_id(), source});
    }

private:
    std::vector<EngineStart>* starts_;
};

// A bridge module as the runtime finds it: registered when its class loads, named after its class.
class Recorder : public EventEmitter {
public:
    Recorder() {
        ++alive;
        addMethod("emit", [this](const Foundation::Array& arguments) {
            // Records whether bridge methods run on the bridge method queue.
            onMethodQueue = bridgeMethodQueue().isCurrent();
            sendEventWithName("data", arguments.empty() ? Value() : arguments[0]);
            // This event is not listed in supportedEvents, so it should produce a warning and
            // reach no listener.
            sendEventWithName("undeclared", Value(1));
        });
    }
    ~Recorder() override { --alive; }
    std::vector<std::string> supportedEvents() const override { return {"data"}; }

    // Counts live instances, so a test can see when the runtime releases its module.
    static inline std::atomic<int> alive{0};
    static inline std::atomic<bool> onMethodQueue{false};
};

// A module brought by a package, answering with a promise.
class EchoModule : public NativeModule {
public:
    std::string name() const override { return "Echo"; }
    std::vector<std::string> functionNames() const override { return {"echo"}; }
    // Each read increments reads, which shows whether constants are read again or kept.
    Foundation::Dictionary constants() override { return {{"reads", Value(++reads)}}; }
    void call(const std::string& function, Foundation::Array arguments,
              std::function<void(CallOutcome)> done) override {
        // An unknown function is rejected with E_NO_FUNCTION and its name.
        if (function != "echo") return done(CallOutcome::reject("E_NO_FUNCTION", function));
        done(arguments.empty() ? CallOutcome::reject("E_EMPTY", "nothing to echo")
                               : CallOutcome::resolve(arguments[0]));
    }
    int reads = 0;
};

class EchoPackage : public ModulePackage {
public:
    std::vector<std::shared_ptr<NativeModule>> makeModules(const EventSink&) override {
        return {std::make_shared<EchoModule>()};
    }
};

class EchoProvider : public DependencyProvider {
public:
    std::vector<std::shared_ptr<ModulePackage>> modulePackages() const override {
        return {std::make_shared<EchoPackage>()};
    }
};

class ScriptRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per process: ctest runs this file's tests side by side.
        bundleDir_ = fs::temp_directory_path() / ("brookwise-script-runtime-test-" + std::to_string(::getpid()));
        fs::create_directories(bundleDir_);
        // The first line declares a URL listener, so the console also reports links.
        std::ofstream(bundleDir_ / "main.jsbundle") << "// @listen url\nvar x = 1;\n";
        previousConsole_ =
            UIKit::DeviceConsole::setSink([this](const std::string& line) { console_.push_back(line); });
        // Every runtime run through the factory gets a RecordingEngine, so no test here reads
        // standard input unless it passes its own engine.
        previousEngines_ =
            setScriptEngineFactory([this] { return std::make_unique<RecordingEngine>(&starts_); });
    }
    void TearDown() override {
        setScriptEngineFactory(std::move(previousEngines_));
        UIKit::DeviceConsole::setSink(std::move(previousConsole_));
        fs::remove_all(bundleDir_);
    }

    Foundation::URL bundleURL() const {
        return Foundation::URL::fileURLWithPath((bundleDir_ / "main.jsbundle").string());
    }

    std::shared_ptr<Runtime> makeRuntime(std::shared_ptr<DependencyProvider> provider = nullptr) {
        // No window and no launch options; the bridge already holds the bundle URL.
        return Runtime::make(
            {"main", nullptr, std::nullopt, std::make_shared<Bridge>(bundleURL()), provider});
    }

    fs::path bundleDir_;
    std::vector<std::string> console_;
    std::vector<EngineStart> starts_;
    UIKit::DeviceConsole::Sink previousConsole_;
    ScriptEngineFactory previousEngines_;
};

TEST_F(ScriptRuntimeTest, StartAsksTheDelegateShowsTheRootViewAndRunsTheBundleOnTheScriptThread) {
    auto delegate = std::make_shared<FixedDelegate>(bundleURL());
    delegate->setDependencyProvider(std::make_shared<EchoProvider>());
    RuntimeFactory factory(delegate);
    auto window = std::make_shared<UIKit::UIWindow>(UIKit::CGRectMake(0, 0, 320, 480));
    Foundation::Dictionary options{{UIKit::UIApplicationLaunchOptionsURLKey, Value("brookwise://ear-live")}};

    factory.startRuntime("main", window, options);

    auto runtime = factory.runtime();
    ASSERT_TRUE(runtime);
    EXPECT_FALSE(delegate->bridgeHeldURL);  // a fresh bridge, asked for its bundle
    EXPECT_EQ(runtime->bridge().bundleURL(), bundleURL());
    EXPECT_EQ(runtime->launchOptions(), options);
    EXPECT_EQ(runtime->dependencyProvider(), delegate->dependencyProvider());
    // Only the package module is listed, since this test registers no bridge module.
    EXPECT_EQ(runtime->moduleNames(), std::vector<std::string>{"Echo"});
    auto root = std::dynamic_pointer_cast<RootView>(window->rootViewController()->view());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->moduleName(), "main");
    EXPECT_EQ(root->frame(), UIKit::CGRectMake(0, 0, 320, 480));
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_FALSE(window->isHidden());
    // The frame is printed as (x, y, width, height).
    EXPECT_EQ(console_, std::vector<std::string>{"runtime started: module \"main\", bundle " +
                                                 bundleURL().absoluteString() + ", window (0, 0, 320, 480)"});
    ASSERT_EQ(starts_.size(), 1u);
    // The engine started on another thread, the script thread.
    EXPECT_NE(starts_[0].thread, std::this_thread::get_id());
    ASSERT_TRUE(starts_[0].source);
    EXPECT_EQ(starts_[0].source->text, "// @listen url\nvar x = 1;\n");
}

TEST_F(ScriptRuntimeTest, WithoutABundleTheEngineStartsEmptyAndTheRuntimeSaysWhy) {
    LogCapture log;
    // Three ways to end up without a readable bundle: no URL, a remote https URL and a file that
    // does not exist. Each should log one error.
    for (auto url :
         {std::optional<Foundation::URL>(), Foundation::URL::parse("https://example.com/main.jsbundle"),
          std::optional(Foundation::URL::fileURLWithPath("/nonexistent/main.jsbundle"))}) {
        RuntimeFactory factory(std::make_shared<FixedDelegate>(url));
        factory.startRuntime("main", nullptr, std::nullopt);
        EXPECT_FALSE(factory.runtime()->launchOptions());
    }
    ASSERT_EQ(starts_.size(), 3u);
    for (auto& start : starts_) EXPECT_FALSE(start.source);
    EXPECT_EQ(log.messages(LogLevel::error).size(), 3u);
    // The first runtime, with no URL and no window.
    EXPECT_EQ(console_.front(), "runtime started: module \"main\", no bundle, no window");
}

TEST_F(ScriptRuntimeTest, BridgeModulesRunMethodsOnTheirQueueAndEmitOnlyTheirEventsWhileTheRuntimeLives) {
    // Recorder is registered for this scope, so runtimes made now include it.
    RegisterBridgeModule<Recorder> registration;
    LogCapture log;
    auto runtime = makeRuntime(std::make_shared<EchoProvider>());
    // Bridge modules come before package modules.
    EXPECT_EQ(runtime->moduleNames(), (std::vector<std::string>{"Recorder", "Echo"}));

    std::vector<std::string> heard;
    auto listening =
        runtime->addEventListener("Recorder", "", [&](auto& module, auto& event, const Value& body) {
            EXPECT_TRUE(scriptQueue().isCurrent());
            heard.push_back(module + "." + event + " " + body.debugDescription());
        });

    // emit returns nothing, so its outcome is finished rather than a value.
    EXPECT_EQ(await(runtime->callFunction("Recorder", "emit", {Value("AAEC")})), CallOutcome::finished());
    EXPECT_TRUE(Recorder::onMethodQueue);
    // Events reach listeners through the script thread, so it is drained before the check.
    drainScriptThread();
    EXPECT_EQ(heard, std::vector<std::string>{"Recorder.data \"AAEC\""});
    EXPECT_EQ(log.messages(LogLevel::warning).size(), 1u);  // the undeclared event

    EXPECT_EQ(await(runtime->callFunction("Recorder", "nope")).code, "E_NO_FUNCTION");
    EXPECT_EQ(await(runtime->callFunction("Nope", "emit")).code, "E_NO_MODULE");
    EXPECT_EQ(await(runtime->callFunction("Echo", "echo", {Value(7)})), CallOutcome::resolve(Value(7)));
    EXPECT_EQ(await(runtime->callFunction("Echo", "echo")),
              CallOutcome::reject("E_EMPTY", "nothing to echo"));
    EXPECT_EQ(runtime->constants("Echo")->at("reads"), Value(1));
    EXPECT_EQ(runtime->constants("Echo")->at("reads"), Value(2));  // read each time
    EXPECT_FALSE(runtime->constants("Nope"));

    EXPECT_EQ(Recorder::alive, 1);
    runtime->invalidate();
    EXPECT_EQ(Recorder::alive, 0);  // released with its runtime
    EXPECT_EQ(await(runtime->callFunction("Echo", "echo", {Value(7)})).code, "E_INVALIDATED");
}

TEST_F(ScriptRuntimeTest, EventsOfAModuleThatOutlivesItsRuntimeAreDropped) {
    // Keep the module past its runtime, as a capture thread would.
    std::shared_ptr<Recorder> kept;
    // The factory keeps a second reference so the module outlives its runtime.
    auto registration = registerBridgeModule({"Recorder", [&] {
                                                  kept = std::make_shared<Recorder>();
                                                  return kept;
                                              }});
    auto runtime = makeRuntime();
    std::vector<std::string> heard;
    auto listening =
        runtime->addEventListener("", "", [&](auto&, auto& event, auto&) { heard.push_back(event); });
    ASSERT_TRUE(kept);
    kept->sendEventWithName("data", Value(1));
    drainScriptThread();
    EXPECT_EQ(heard, std::vector<std::string>{"data"});

    runtime->invalidate();
    // After invalidate, the runtime drops events even though the module object is still alive.
    kept->sendEventWithName("data", Value(2));
    drainScriptThread();
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(ScriptRuntimeTest, LinkingManagerHandsLinksToListeningScriptsOnly) {
    UIKit::UIApplication app;
    UIKit::NSUserActivity withURL(UIKit::NSUserActivityTypeBrowsingWeb);
    withURL.setWebpageURL(Foundation::URL::parse("https://brookwise.app/zone/1/2"));
    UIKit::NSUserActivity withoutURL("com.brookwise.trip");
    auto link = *Foundation::URL::parse("brookwise://zone/25.0/-80.5");
    bool restorationCalled = false;
    UIKit::RestorationHandler handler = [&](auto) { restorationCalled = true; };

    auto runtime = makeRuntime();
    // With no listener yet, the linking manager declines both deliveries.
    EXPECT_FALSE(LinkingManager::applicationOpenURL(app, link, {}));
    EXPECT_FALSE(LinkingManager::applicationContinueUserActivity(app, withURL, handler));

    std::vector<std::string> links;
    auto listening = runtime->addURLListener([&](const Foundation::URL& url) {
        EXPECT_TRUE(scriptQueue().isCurrent());
        links.push_back(url.absoluteString());
    });
    // The report collects who handled each delivery; the two accepted ones each add an entry.
    UIKit::HandlingReport::begin();
    EXPECT_TRUE(LinkingManager::applicationOpenURL(app, link, {}));
    EXPECT_TRUE(LinkingManager::applicationContinueUserActivity(app, withURL, handler));
    // An activity without a webpage URL is not handled.
    EXPECT_FALSE(LinkingManager::applicationContinueUserActivity(app, withoutURL, handler));
    EXPECT_EQ(UIKit::HandlingReport::finish(),
              (std::vector<std::string>{"linking manager", "linking manager"}));
    EXPECT_EQ(links,
              (std::vector<std::string>{"brookwise://zone/25.0/-80.5", "https://brookwise.app/zone/1/2"}));
    EXPECT_FALSE(restorationCalled);

    runtime->invalidate();
    // The invalidated runtime no longer counts as listening.
    EXPECT_FALSE(LinkingManager::applicationOpenURL(app, link, {}));
}

TEST(BundleDeclarationsTest, OnlyAWholeListenLineDeclaresAURLListener) {
    struct Case {
        const char* source;
        bool declares;
    };
    // Only a whole comment line matches: spaces and "\r" are trimmed, while "urls", block comments
    // and trailing comments do not match.
    for (auto c : std::vector<Case>{{"// @listen url", true},
                                    {"var a;\n  //   @listen url  \r\nvar b;", true},
                                    {"", false},
                                    {"@listen url", false},
                                    {"// @listen urls", false},
                                    {"/* @listen url */", false},
                                    {"x(); // @listen url", false}}) {
        EXPECT_EQ(declaresURLListener(c.source), c.declares) << c.source;
    }
}

TEST_F(ScriptRuntimeTest, ConsolePlaysTheScriptLineByLine) {
    RegisterBridgeModule<Recorder> registration;
    auto runtime = makeRuntime(std::make_shared<EchoProvider>());
    // Covers a resolve with an id, a rejection, an event-emitting call, a blank line, a constants
    // read, a non-object, a non-array args, a name without a dot and a line that is not JSON with
    // bad UTF-8.
    std::istringstream input(
        "{\"call\":\"Echo.echo\",\"args\":[{\"b\":[1,2.5,null]}],\"id\":\"a\"}\n"
        "{\"call\":\"Echo.echo\"}\n"
        "{\"call\":\"Recorder.emit\",\"args\":[\"AAEC\"]}\n"
        "   \n"
        "{\"constants\":\"Echo\"}\n"
        "[1]\n"
        "{\"call\":\"Echo.echo\",\"args\":{}}\n"
        "{\"call\":\"Echo\"}\n"
        "{\"call\":\"\x80\xC3\"}\xC3\xA9\n");  // a stray continuation byte, a cut-off character, a whole one
    std::vector<std::string> lines;
    std::mutex linesMutex;
    auto console = std::make_unique<ScriptConsole>(input, [&](const std::string& line) {
        std::lock_guard lock(linesMutex);
        lines.push_back(line);
    });
    auto* consoleRef = console.get();
    // The hold starts at construction, before run.
    EXPECT_TRUE(UIKit::UIApplication::sharedApplication().isHeldOpen());
    // The runtime owns the console from here; consoleRef stays valid while the runtime lives.
    runtime->run(std::move(console));
    // Returns after the string stream ends, all four calls have outcomes and a quiet period
    // passes.
    consoleRef->waitUntilFinished();
    EXPECT_FALSE(UIKit::UIApplication::sharedApplication().isHeldOpen());
    // The URL listener outlives the finish, so a later link is still written.
    EXPECT_TRUE(LinkingManager::applicationOpenURL(UIKit::UIApplication::sharedApplication(),
                                                   *Foundation::URL::parse("brookwise://ear-live"), {}));
    drainScriptThread();

    std::lock_guard lock(linesMutex);
    // Sorted because outcomes and events can arrive in any order.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(
        lines,
        (std::vector<std::string>{
            "{\"call\":\"Echo.echo\",\"id\":\"a\",\"resolve\":{\"b\":[1,2.5,null]}}",
            "{\"call\":\"Echo.echo\",\"reject\":{\"code\":\"E_EMPTY\",\"message\":\"nothing to echo\"}}",
            "{\"call\":\"Recorder.emit\",\"done\":true}",
            "{\"constants\":\"Echo\",\"value\":{\"reads\":1}}",
            "{\"error\":\"\\\"args\\\" must be an array\",\"line\":\"{\\\"call\\\":\\\"Echo.echo\\\","
            "\\\"args\\\":{}}\"}",
            "{\"error\":\"expected a JSON object\",\"line\":\"[1]\"}",
            "{\"error\":\"expected {\\\"call\\\":\\\"Module.function\\\",\\\"args\\\":[...]}\","
            "\"line\":\"{\\\"call\\\":\\\"Echo\\\"}\"}",
            "{\"error\":\"not JSON\",\"line\":\"{\\\"call\\\":\\\"\uFFFD\uFFFD\\\"}\u00E9\"}",
            "{\"event\":\"Recorder.data\",\"body\":\"AAEC\"}",
            "{\"url\":\"brookwise://ear-live\"}",
        }));
}

}  // namespace
