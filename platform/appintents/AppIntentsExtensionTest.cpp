#include "platform/appintents/AppIntentsExtension.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/foundation/Error.h"

namespace AppIntents {
namespace {

std::atomic<int> performCount{0};
std::thread::id performThread;

struct TideIntent : AppIntent {
    bool fail = false;

    Foundation::LocalizedStringResource title() const override { return "Check the Tide"; }
    IntentResult perform() const override {
        performThread = std::this_thread::get_id();
        ++performCount;
        if (fail) throw Foundation::URLError(Foundation::URLError::timedOut);
        return IntentResult::result(IntentDialog(Foundation::LocalizedStringResource(
            "High tide at %@ in %lld minutes.", {std::string("50% Reef"), std::int64_t{12}})));
    }
};

struct TideShortcuts : AppShortcutsProvider {
    bool fail = false;
    std::vector<AppShortcut> appShortcuts() const override {
        TideIntent intent;
        intent.fail = fail;
        return {AppShortcut(intent,
                            {{"Tide in ", AppShortcutPhraseToken::applicationName},
                             {AppShortcutPhraseToken::applicationName, " tide"}},
                            "Tide", "water.waves")};
    }
};

int runHost(const std::shared_ptr<TideShortcuts>& provider, const std::vector<std::string>& arguments,
            std::string& out, std::string& err) {
    std::ostringstream o, e;
    int status = IntentsHost(ExtensionBundle{"Tidewise", provider}).main(arguments, o, e);
    out = o.str();
    err = e.str();
    return status;
}

TEST(IntentsHost, ListsShortcutsAndSpeaksTheIntentsDialog) {
    auto provider = std::make_shared<TideShortcuts>();
    std::string out, err;
    EXPECT_EQ(runHost(provider, {"host", "shortcuts"}, out, err), 0);
    EXPECT_EQ(out,
              "intent: Check the Tide\n"
              "phrase: Tide in Tidewise\n"
              "phrase: Tidewise tide\n"
              "short title: Tide\n"
              "symbol: water.waves\n");

    performCount = 0;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(runHost(provider, {"host", "run"}, out, err), 0);
        EXPECT_EQ(out, "High tide at 50% Reef in 12 minutes.\n");
    }
    EXPECT_EQ(performCount, 2);
    EXPECT_EQ(performThread, std::this_thread::get_id());  // no thread started only to be waited on

    EXPECT_EQ(runHost(provider, {"host"}, out, err), 2);
    EXPECT_EQ(runHost(provider, {"host", "speak"}, out, err), 2);
    EXPECT_NE(err.find("shortcuts|run"), std::string::npos);
}

TEST(IntentsHost, AnErrorFromPerformReachesTheCaller) {
    auto provider = std::make_shared<TideShortcuts>();
    provider->fail = true;
    IntentsHost host(ExtensionBundle{"Tidewise", provider});
    EXPECT_THROW(host.run(provider->appShortcuts().front()), Foundation::URLError);

    std::string arg0 = "tide-extension", arg1 = "run";
    char* argv[] = {arg0.data(), arg1.data()};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = NSExtensionMain(2, argv, std::make_unique<AppIntentsExtension>(),
                                 ExtensionBundle{"Tidewise", provider});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "tide-extension: " + Foundation::URLError::descriptionFor(Foundation::URLError::timedOut) + "\n");
    EXPECT_EQ(status, 1);
}

}  // namespace
}  // namespace AppIntents
