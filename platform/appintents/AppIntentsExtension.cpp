#include "platform/appintents/AppIntentsExtension.h"

#include <exception>
#include <iostream>
#include <sstream>

#include "platform/foundation/ProcessInfo.h"

namespace AppIntents {

std::string IntentsHost::shortcutsDescription() const {
    std::ostringstream out;
    bool first = true;
    for (const auto& shortcut : bundle_.shortcutsProvider->appShortcuts()) {
        if (!first) out << '\n';
        first = false;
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
    const std::string command = arguments.size() == 2 ? arguments[1] : "";
    if (command == "shortcuts") {
        out << shortcutsDescription();
        return 0;
    }
    if (command == "run") {
        auto shortcuts = bundle_.shortcutsProvider->appShortcuts();
        if (shortcuts.empty()) {
            err << "no App Shortcut to run\n";
            return 1;
        }
        out << run(shortcuts.front()).dialog().spokenText() << '\n';
        return 0;
    }
    err << "usage: " << (arguments.empty() ? "extension" : arguments[0]) << " shortcuts|run\n";
    return 2;
}

int NSExtensionMain(int argc, char** argv, std::unique_ptr<AppIntentsExtension> extension,
                    ExtensionBundle bundle) {
    Foundation::ProcessInfo::processInfo().setArguments(argc, argv);
    try {
        IntentsHost host(std::move(bundle));
        int status = host.main(Foundation::ProcessInfo::processInfo().arguments(), std::cout, std::cerr);
        std::cout.flush();
        extension.reset();
        return status;
    } catch (const std::exception& error) {
        std::cerr << Foundation::ProcessInfo::processInfo().processName() << ": " << error.what() << '\n';
        return 1;
    }
}

}  // namespace AppIntents
