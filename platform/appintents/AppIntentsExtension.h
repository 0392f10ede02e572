#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "platform/appintents/AppIntent.h"
#include "platform/appintents/AppShortcuts.h"

namespace AppIntents {

// An App Intents extension: a process the system starts when Siri or Shortcuts needs one of its intents.
class AppIntentsExtension {
public:
    virtual ~AppIntentsExtension() = default;
};

// What the system reads from an installed extension's bundle.
struct ExtensionBundle {
    std::string applicationName;  // the containing app's name, said in place of the applicationName token
    std::shared_ptr<const AppShortcutsProvider> shortcutsProvider;

    // The running extension's: the name from the main bundle's information property list
    // ("CFBundleDisplayName", else "CFBundleName", else the process name) and the provider that registered
    // itself (registeredAppShortcutsProvider).
    static ExtensionBundle main();
};


// The stand-in for Siri and Shortcuts: lists the extension's App Shortcuts and runs their intents.
class IntentsHost {
public:
    explicit IntentsHost(ExtensionBundle bundle) : bundle_(std::move(bundle)) {}

    // Each App Shortcut as Shortcuts offers it: intent title, phrases as spoken, short title, symbol.
    std::string shortcutsDescription() const;
    // Runs a fresh copy of the shortcut's intent on the calling thread, which has nothing else to do meanwhile,
    // and returns its result. An error thrown by perform() reaches the caller.
    IntentResult run(const AppShortcut& shortcut) const;

    // Commands: "shortcuts" prints shortcutsDescription(); "run" runs the first App Shortcut and prints its
    // dialog on one line. Returns the exit status.
    int main(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) const;

private:
    ExtensionBundle bundle_;
};

// The platform's extension entry: records the launch arguments and hands control to the host with the
// extension and what the system reads from its bundle (ExtensionBundle::main()). An error raised there is
// reported on stderr and ends the process with a failure status.
int NSExtensionMain(int argc, char** argv, std::unique_ptr<AppIntentsExtension> extension);

}  // namespace AppIntents
