/*
 * Drives IntentsHost and NSExtensionMain with a tide intent that records the thread and count of
 * its perform() calls and can throw a URLError. runHost runs the host's main against string
 * streams. The cases cover listing, running, usage errors, and errors surfacing from run and from
 * the entry point. The last case checks how ExtensionBundle::main takes the name from an Info.json
 * in a temporary bundle folder and the provider from registration. Tests that register a provider
 * or move the bundle path undo it before they end.
 */
#include "platform/appintents/AppIntentsExtension.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/ProcessInfo.h"

namespace AppIntents {
namespace {

// Globals written by perform(), because every run performs a fresh copy of the intent and no
// instance survives to be inspected.
std::atomic<int> performCount{0};
std::thread::id performThread;

struct TideIntent : AppIntent {
    // Copied into each intent that AppShortcut makes, since the shortcut stores its own copy of
    // the intent.
    bool fail = false;

    Foundation::LocalizedStringResource title() const override { return "Check the Tide"; }
    IntentResult perform() const override {
        performThread = std::this_thread::get_id();
        ++performCount;
        if (fail) throw Foundation::URLError(Foundation::URLError::timedOut);
        // The argument "50% Reef" contains a percent sign; the expected output shows it is
        // inserted literally rather than read as a format.
        return IntentResult::result(IntentDialog(Foundation::LocalizedStringResource(
            "High tide at %@ in %lld minutes.", {std::string("50% Reef"), std::int64_t{12}})));
    }
};

struct TideShortcuts : AppShortcutsProvider {
    bool fail = false;
    // Shortcuts are rebuilt on each call, and fail is read at that moment, so setting fail after
    // construction affects every later call.
    std::vector<AppShortcut> appShortcuts() const override {
        TideIntent intent;
        intent.fail = fail;
        // The two phrases put the application-name token at the end and at the start; with
        // "Tidewise" they resolve to "Tide in Tidewise" and "Tidewise tide".
        return {AppShortcut(intent,
                            {{"Tide in ", AppShortcutPhraseToken::applicationName},
                             {AppShortcutPhraseToken::applicationName, " tide"}},
                            "Tide", "water.waves")};
    }
};

// Uses a fixed bundle name and the given provider, leaving the global registration untouched.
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

    // Reset first because the counter is global; listing builds intents without performing them,
    // so exactly two runs give 2.
    performCount = 0;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(runHost(provider, {"host", "run"}, out, err), 0);
        EXPECT_EQ(out, "High tide at 50% Reef in 12 minutes.\n");
    }
    EXPECT_EQ(performCount, 2);
    EXPECT_EQ(performThread, std::this_thread::get_id());  // no thread started only to be waited on

    // err is overwritten on each call, so the check after this one reads the output of the "speak"
    // call.
    EXPECT_EQ(runHost(provider, {"host"}, out, err), 2);
    EXPECT_EQ(runHost(provider, {"host", "speak"}, out, err), 2);
    EXPECT_NE(err.find("shortcuts|run"), std::string::npos);
}

TEST(IntentsHost, AnErrorFromPerformReachesTheCaller) {
    auto provider = std::make_shared<TideShortcuts>();
    provider->fail = true;
    IntentsHost host(ExtensionBundle{"Tidewise", provider});
    // Through run() the URLError arrives unchanged; through the entry point it becomes stderr
    // text.
    EXPECT_THROW(host.run(provider->appShortcuts().front()), Foundation::URLError);

    std::string arg0 = "tide-extension", arg1 = "run";
    char* argv[] = {arg0.data(), arg1.data()};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Registered because NSExtensionMain builds its bundle from the registration, not from
    // runHost's fixed provider.
    registerAppShortcutsProvider(provider);
    int status = NSExtensionMain(2, argv, std::make_unique<AppIntentsExtension>());
    // Cleared straight away, so later tests start with no registered provider.
    registerAppShortcutsProvider(nullptr);
    // Nothing reaches stdout because perform() throws before the dialog is printed; the prefix is
    // argv[0].
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "tide-extension: " + Foundation::URLError::descriptionFor(Foundation::URLError::timedOut) + "\n");
    EXPECT_EQ(status, 1);
}

TEST(IntentsHost, TheAppsNameComesFromTheBundleAndTheProviderFromItsRegistration) {
    namespace fs = std::filesystem;
    // The process id in the folder name keeps separate test processes from sharing one bundle
    // folder.
    const fs::path folder = fs::temp_directory_path() / ("tide-bundle-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    auto& bundle = Foundation::Bundle::main();
    const std::string previousPath = bundle.bundlePath();
    bundle.setBundlePath(folder.string());
    // The expected fallback name is read once, before the loop.
    const std::string processName = Foundation::ProcessInfo::processInfo().processName();

    // Display name wins over name; a non-string display name falls back to CFBundleName; no name
    // keys, unparsable JSON or no file all fall back to the process name.
    const struct {
        const char* info;  // nullptr: no Info.json
        std::string name;
    } cases[] = {
        {R"({"CFBundleDisplayName":"Tidewise","CFBundleName":"tide"})", "Tidewise"},
        {R"({"CFBundleName":"tide","CFBundleDisplayName":7})", "tide"},
        {R"({"CFBundleIdentifier":"app.tide"})", processName},
        {"not json", processName},
        {nullptr, processName},
    };
    for (const auto& c : cases) {
        // Removed each round so the nullptr case really has no file; removing a missing file is
        // not an error.
        fs::remove(folder / "Info.json");
        if (c.info) std::ofstream(folder / "Info.json") << c.info;
        EXPECT_EQ(ExtensionBundle::main().applicationName, c.name) << (c.info ? c.info : "no file");
    }
    // No provider is registered at this point, so the bundle carries none.
    EXPECT_EQ(ExtensionBundle::main().shortcutsProvider, nullptr);

    // What the entry hands the host: the bundle's name in the phrases, the registered provider's shortcuts.
    std::ofstream(folder / "Info.json") << R"({"CFBundleDisplayName":"Tidewise"})";
    auto provider = std::make_shared<TideShortcuts>();
    registerAppShortcutsProvider(provider);
    EXPECT_EQ(ExtensionBundle::main().shortcutsProvider, provider);
    std::string arg0 = "tide-extension", arg1 = "shortcuts";
    char* argv[] = {arg0.data(), arg1.data()};
    testing::internal::CaptureStdout();
    // The phrase shows "Tidewise" from Info.json, not from a name passed in.
    EXPECT_EQ(NSExtensionMain(2, argv, std::make_unique<AppIntentsExtension>()), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("phrase: Tide in Tidewise\n"), std::string::npos);

    registerAppShortcutsProvider(nullptr);
    bundle.setBundlePath(previousPath);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace AppIntents
