/*
 * Declares the single App Shortcut the extension offers. It pairs the forecast intent with three
 * spoken phrases, each ending in the application-name token, plus a short title and a system image
 * name. A static registration object lets the system find this provider.
 */
#include "intents-extension/BrookwiseShortcuts.h"

#include "intents-extension/OpenBrookwiseIntent.h"

namespace BrookwiseIntents {

using AppIntents::AppShortcutPhraseToken;

// The system finds the provider in the built extension.
static const AppIntents::RegisterAppShortcutsProvider<BrookwiseShortcuts> registration;

std::vector<AppIntents::AppShortcut> BrookwiseShortcuts::appShortcuts() const {
    // The intent is built as a temporary inside the shortcut; the test recovers it by dynamic
    // type.
    return {
        AppIntents::AppShortcut(OpenBrookwiseIntent(),
                                {
                                    {"Check fishing forecast in ", AppShortcutPhraseToken::applicationName},
                                    {"What's the bite in ", AppShortcutPhraseToken::applicationName},
                                    {"Is it a good day to fish in ", AppShortcutPhraseToken::applicationName},
                                },
                                "Fishing Forecast", "fish")};
}

}  // namespace BrookwiseIntents
