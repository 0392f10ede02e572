/*
 * Runs an App Intents extension as a command-line host. NSExtensionMain records the arguments,
 * builds an ExtensionBundle from the main bundle and the registered provider, and hands it to
 * IntentsHost::main, which dispatches on the single command argument. "shortcuts" describes every
 * shortcut, and "run" performs the first shortcut's intent and prints its dialog. A std::exception
 * raised on that path is caught at the entry and becomes a message and status 1.
 */
#include "platform/appintents/AppIntentsExtension.h"

#include <exception>
#include <iostream>
#include <sstream>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/ProcessInfo.h"

namespace AppIntents {

namespace {
// An extension without a provider offers no shortcut.
std::vector<AppShortcut> shortcutsOf(const ExtensionBundle& bundle) {
    if (!bundle.shortcutsProvider) return {};
    return bundle.shortcutsProvider->appShortcuts();
}
}  // namespace

std::string IntentsHost::shortcutsDescription() const {
    std::ostringstream out;
    // Shortcut blocks are separated by a blank line: each block ends in a newline, and every block
    // but the first is preceded by another.
    bool first = true;
    for (const auto& shortcut : shortcutsOf(bundle_)) {
        if (!first) out << '\n';
        first = false;
        // makeIntent() builds a fresh intent here only to read its title; nothing is performed.
        out << "intent: " << shortcut.makeIntent()->title().resolved() << '\n';
        for (const auto& phrase : shortcut.phrases())
            out << "phrase: " << phrase.resolved(bundle_.applicationName) << '\n';
        out << "short title: " << shortcut.shortTitle().resolved() << '\n';
        out << "symbol: " << shortcut.systemImageName() << '\n';
    }
    return out.str();
}

IntentResult IntentsHost::run(const AppShortcut& shortcut) const {
    // On the calling thread: the process runs one intent and its main thread would only wait for it, so a
    // thread started for it would cost its start-up and nothing else.
    return shortcut.makeIntent()->perform();
}

int IntentsHost::main(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) const {
    // Only exactly one argument after the program name is a command: {"host"} or
    // {"host","run","x"} give "" and fall through to the usage message with status 2.
    const std::string command = arguments.size() == 2 ? arguments[1] : "";
    if (command == "shortcuts") {
        out << shortcutsDescription();
        return 0;
    }
    if (command == "run") {
        auto shortcuts = shortcutsOf(bundle_);
        if (shortcuts.empty()) {
            err << "no App Shortcut to run\n";
            return 1;
        }
        // The dialog is printed only after perform() returns, so an intent that throws leaves
        // stdout empty.
        out << run(shortcuts.front()).dialog().spokenText() << '\n';
        return 0;
    }
    err << "usage: " << (arguments.empty() ? "extension" : arguments[0]) << " shortcuts|run\n";
    return 2;
}

ExtensionBundle ExtensionBundle::main() {
    const auto& bundle = Foundation::Bundle::main();
    std::string name = Foundation::ProcessInfo::processInfo().processName();
    // CFBundleDisplayName is read last, so it overrides CFBundleName; a missing or non-string
    // value leaves the earlier name in place.
    for (const char* key : {"CFBundleName", "CFBundleDisplayName"}) {
        auto value = bundle.objectForInfoDictionaryKey(key);
        if (value && value->asString()) name = *value->asString();
    }
    return {name, registeredAppShortcutsProvider()};
}

int NSExtensionMain(int argc, char** argv, std::unique_ptr<AppIntentsExtension> extension) {
    // This must happen before the bundle and the host read the arguments and the process name.
    Foundation::ProcessInfo::processInfo().setArguments(argc, argv);
    try {
        IntentsHost host(ExtensionBundle::main());
        int status = host.main(Foundation::ProcessInfo::processInfo().arguments(), std::cout, std::cerr);
        std::cout.flush();
        // The extension object is released only after the host has finished and stdout is flushed.
        extension.reset();
        return status;
    } catch (const std::exception& error) {
        // Reports the process name, which follows argv[0] as recorded above, then the exception's
        // what().
        std::cerr << Foundation::ProcessInfo::processInfo().processName() << ": " << error.what() << '\n';
        return 1;
    }
}

}  // namespace AppIntents
