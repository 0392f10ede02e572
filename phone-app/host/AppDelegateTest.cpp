#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "phone-app/host/AppDelegate.h"
#include "phone-app/host/ScriptRuntimeDelegate.h"
#include "platform/foundation/Bundle.h"
#include "platform/module-framework/ModuleProvider.h"
#include "platform/script-runtime/Runtime.h"
#include "platform/uikit/DeviceConsole.h"
#include "platform/uikit/UIScreen.h"

namespace {

namespace fs = std::filesystem;
using Foundation::Dictionary;
using Foundation::URL;
using Foundation::Value;

struct Observed {
    std::vector<std::string> steps;
    std::vector<std::string> linksToScript;
    std::vector<std::string> subscriberCalls;
    bool subscriberHandles = false;
    bool scriptListens = false;
    std::optional<UIKit::RestorableObjects> handedToRestoration;
};
Observed observed;
AppDelegate* launching = nullptr;  // the delegate under test, for the script's and the subscriber's checks

class TestSubscriber : public Modules::AppDelegateSubscriber {
  public:
    bool applicationDidFinishLaunchingWithOptions(UIKit::UIApplication&,
                                                  const std::optional<Dictionary>& options) override {
        auto runtime = launching->scriptRuntimeFactory ? launching->scriptRuntimeFactory->runtime() : nullptr;
        observed.steps.push_back(std::string("subscriber launch, runtime running: ") +
                                 (runtime ? "yes" : "no") +
                                 ", options: " + (options ? Value(*options).debugDescription() : "absent"));
        return false;
    }
    bool applicationOpenURL(UIKit::UIApplication&, const URL& url, const Dictionary&) override {
        observed.subscriberCalls.push_back("open " + url.absoluteString());
        return observed.subscriberHandles;
    }
    bool applicationContinueUserActivity(UIKit::UIApplication&, const UIKit::NSUserActivity& activity,
                                         const UIKit::RestorationHandler& handler) override {
        // Whether the script already had the activity's link when the subscriber heard of it.
        observed.subscriberCalls.push_back("continue " + activity.activityType() +
                                           ", link seen: " + std::to_string(observed.linksToScript.size()));
        handler(UIKit::RestorableObjects{nullptr, nullptr});
        return observed.subscriberHandles;
    }
};

// Plays the script: looks at what launch has set up by the time the runtime runs, and listens for links on
// request.
class ScriptStandIn : public ScriptRuntime::ScriptEngine {
  public:
    void start(ScriptRuntime::Runtime& runtime,
               const std::optional<ScriptRuntime::ScriptSource>& source) override {
        auto& d = *launching;
        bool fieldsSet = d.scriptRuntimeDelegate && d.scriptRuntimeFactory &&
                         d.scriptRuntimeFactory->delegate() == d.scriptRuntimeDelegate;
        bool provided = std::dynamic_pointer_cast<ScriptRuntime::GeneratedDependencyProvider>(
                            runtime.dependencyProvider()) &&
                        runtime.dependencyProvider() == d.scriptRuntimeDelegate->dependencyProvider();
        observed.steps.push_back(
            std::string("script runs, fields set: ") + (fieldsSet ? "yes" : "no") +
            ", dependency provider: " + (provided ? "yes" : "no") + ", in the delegate's window: " +
            (runtime.window() == d.window ? "yes" : "no") + ", bundle: " + (source ? source->text : "none"));
        if (observed.scriptListens) {
            links_ = runtime.addURLListener(
                [](const URL& url) { observed.linksToScript.push_back(url.absoluteString()); });
        }
    }

  private:
    ScriptRuntime::Subscription links_;
};

class AppDelegateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        observed = {};
        // One folder per process: ctest runs this file's tests side by side.
        bundleDir_ = fs::temp_directory_path() / ("brookwise-host-test-" + std::to_string(::getpid()));
        fs::create_directories(bundleDir_);
        std::ofstream(bundleDir_ / "main.jsbundle") << "bundle text";
        previousBundlePath_ = Foundation::Bundle::main().bundlePath();
        Foundation::Bundle::main().setBundlePath(bundleDir_.string());
        previousBounds_ = UIKit::UIScreen::mainScreen().bounds();
        UIKit::UIScreen::mainScreen().setBounds(UIKit::CGRectMake(0, 0, 320, 568));
        previousConsole_ = UIKit::DeviceConsole::setSink([](const std::string&) {});
        previousEngines_ =
            ScriptRuntime::setScriptEngineFactory([] { return std::make_unique<ScriptStandIn>(); });
        subscriber_ = Modules::registerAppDelegateSubscriber(Modules::SubscriberClass::of<TestSubscriber>());
        fresh();
    }

    // A new app delegate, as a new process would make (the last one's runtime goes with it).
    void fresh() {
        observed = {};
        appDelegate_ = std::make_shared<AppDelegate>();
        launching = appDelegate_.get();
    }
    void TearDown() override {
        appDelegate_.reset();
        launching = nullptr;
        ScriptRuntime::setScriptEngineFactory(std::move(previousEngines_));
        UIKit::DeviceConsole::setSink(std::move(previousConsole_));
        UIKit::UIScreen::mainScreen().setBounds(previousBounds_);
        Foundation::Bundle::main().setBundlePath(previousBundlePath_);
        fs::remove_all(bundleDir_);
    }

    URL resourceURL() const { return URL::fileURLWithPath((bundleDir_ / "main.jsbundle").string()); }

    fs::path bundleDir_;
    std::string previousBundlePath_;
    UIKit::CGRect previousBounds_;
    UIKit::DeviceConsole::Sink previousConsole_;
    ScriptRuntime::ScriptEngineFactory previousEngines_;
    ScriptRuntime::Subscription subscriber_;
    UIKit::UIApplication app_;
    std::shared_ptr<AppDelegate> appDelegate_;
};

TEST_F(AppDelegateTest, LaunchStartsTheRuntimeInAScreenSizedWindowBeforeTheSubscribersHearOfIt) {
    struct Case {
        std::optional<Dictionary> options;
        std::string shown;
    };
    for (auto& c : std::vector<Case>{
             {std::nullopt, "absent"},
             {Dictionary{}, "{}"},
             {Dictionary{{UIKit::UIApplicationLaunchOptionsURLKey, Value("brookwise://ear-live")}},
              "{\"UIApplicationLaunchOptionsURLKey\":\"brookwise://ear-live\"}"},
         }) {
        fresh();
        EXPECT_FALSE(appDelegate_->window || appDelegate_->scriptRuntimeDelegate ||
                     appDelegate_->scriptRuntimeFactory);

        EXPECT_TRUE(appDelegate_->applicationDidFinishLaunchingWithOptions(app_, c.options));

        EXPECT_EQ(observed.steps,
                  (std::vector<std::string>{
                      "script runs, fields set: yes, dependency provider: yes, in the delegate's "
                      "window: yes, bundle: bundle text",
                      "subscriber launch, runtime running: yes, options: " + c.shown,
                  }));
        auto runtime = appDelegate_->scriptRuntimeFactory->runtime();
        EXPECT_EQ(runtime->moduleName(), "main");
        EXPECT_EQ(runtime->launchOptions(), c.options);  // absent stays absent, never an empty dictionary
        EXPECT_EQ(runtime->bridge().bundleURL(), resourceURL());
        ASSERT_TRUE(appDelegate_->window);
        EXPECT_EQ(appDelegate_->window->frame(), UIKit::CGRectMake(0, 0, 320, 568));
        EXPECT_TRUE(appDelegate_->window->isKeyWindow());
    }
}

class OtherBundleDelegate : public ScriptRuntimeDelegate {
  public:
    std::optional<URL> bundleURL() override { return URL::parse("file:///elsewhere/other.jsbundle"); }
};

TEST_F(AppDelegateTest, TheBundleIsTheBridgesOwnElseTheEmbeddedResourceAndNothingElse) {
    auto held = *URL::parse("file:///reloaded/main.jsbundle");
    ScriptRuntimeDelegate delegate;
    EXPECT_EQ(delegate.sourceURLForBridge(ScriptRuntime::Bridge(held)), held);
    EXPECT_EQ(delegate.sourceURLForBridge(ScriptRuntime::Bridge()), resourceURL());
    EXPECT_EQ(delegate.bundleURL(), resourceURL());
    // The delegate's own operation is asked, so a subclass's answer counts.
    EXPECT_EQ(OtherBundleDelegate().sourceURLForBridge(ScriptRuntime::Bridge()),
              URL::parse("file:///elsewhere/other.jsbundle"));

    fs::remove(bundleDir_ / "main.jsbundle");
    std::ofstream(bundleDir_ / "main.js") << "not the bundle";
    EXPECT_EQ(delegate.sourceURLForBridge(ScriptRuntime::Bridge()), std::nullopt);
    EXPECT_EQ(delegate.sourceURLForBridge(ScriptRuntime::Bridge(held)), held);

    // Launch goes on without a bundle.
    EXPECT_TRUE(appDelegate_->applicationDidFinishLaunchingWithOptions(app_, std::nullopt));
    EXPECT_EQ(appDelegate_->scriptRuntimeFactory->runtime()->bridge().bundleURL(), std::nullopt);
    EXPECT_EQ(observed.steps.front().substr(observed.steps.front().rfind(',')), ", bundle: none");
}

TEST_F(AppDelegateTest, AnOpenedURLGoesToTheLinkingManagerOnlyWhenNoSubscriberHandledIt) {
    struct Case {
        bool subscriberHandles;
        bool scriptListens;
        bool handled;
        bool reachesScript;
    };
    for (auto c : std::vector<Case>{{true, true, true, false},
                                    {true, false, true, false},
                                    {false, true, true, true},
                                    {false, false, false, false}}) {
        fresh();
        observed.scriptListens = c.scriptListens;
        appDelegate_->applicationDidFinishLaunchingWithOptions(app_, std::nullopt);
        observed.subscriberHandles = c.subscriberHandles;
        for (auto text : {"brookwise://zone/25.0/-80.5", "not a link at all", "https://brookwise.app/%zz"}) {
            observed = {{}, {}, {}, c.subscriberHandles, c.scriptListens, {}};
            auto url = *URL::parse(text);
            EXPECT_EQ(appDelegate_->applicationOpenURL(app_, url, {}), c.handled) << text;
            EXPECT_EQ(observed.subscriberCalls, std::vector<std::string>{"open " + url.absoluteString()});
            EXPECT_EQ(observed.linksToScript, c.reachesScript ? std::vector<std::string>{url.absoluteString()}
                                                              : std::vector<std::string>{});
        }
    }
}

TEST_F(AppDelegateTest, AContinuedActivityGoesToTheLinkingManagerFirstAndThenAlwaysToTheSubscribers) {
    // The linking manager handles the activity when the script listens and the activity carries a link.
    struct Case {
        bool scriptListens;
        bool withURL;
        bool subscriberHandles;
        bool handled;
    };
    for (auto c : std::vector<Case>{{true, true, false, true},
                                    {true, true, true, true},
                                    {false, true, true, true},
                                    {false, true, false, false},
                                    {true, false, true, true},
                                    {true, false, false, false}}) {
        SCOPED_TRACE(testing::Message() << "script listens " << c.scriptListens << ", link " << c.withURL
                                        << ", subscriber handles " << c.subscriberHandles);
        fresh();
        observed.scriptListens = c.scriptListens;
        appDelegate_->applicationDidFinishLaunchingWithOptions(app_, std::nullopt);
        observed.subscriberHandles = c.subscriberHandles;
        UIKit::NSUserActivity activity(UIKit::NSUserActivityTypeBrowsingWeb);
        if (c.withURL) activity.setWebpageURL(URL::parse("https://brookwise.app/zone/25.0/-80.5"));
        std::optional<UIKit::RestorableObjects> restored;
        UIKit::RestorationHandler handler = [&](std::optional<UIKit::RestorableObjects> objects) {
            restored = std::move(objects);
        };

        // Derived from the table: handled is (scriptListens && withURL) || subscriberHandles,
        // which every row keeps, e.g. {false, true, false} gives false because the manager has no
        // listener and the subscriber declines.
        EXPECT_EQ(appDelegate_->applicationContinueUserActivity(app_, activity, handler), c.handled);
        // The subscriber hears of every activity, after the script has had its link.
        const bool managerHandles = c.scriptListens && c.withURL;
        EXPECT_EQ(
            observed.subscriberCalls,
            std::vector<std::string>{std::string("continue NSUserActivityTypeBrowsingWeb, link seen: ") +
                                     (managerHandles ? "1" : "0")});
        EXPECT_EQ(observed.linksToScript.size(), managerHandles ? 1u : 0u);
        ASSERT_TRUE(restored);  // the subscriber's objects reached the system's handler as given
        // TestSubscriber passes two null objects, so a size of two shows its objects came through
        // unchanged.
        EXPECT_EQ(restored->size(), 2u);
    }
}

}  // namespace
