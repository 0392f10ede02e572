/*
 * Resolves phrases by replacing each token with the application name, and keeps the single
 * process-wide shortcuts provider, which every registration replaces.
 */
#include "platform/appintents/AppShortcuts.h"

namespace AppIntents {

std::string AppShortcutPhrase::resolved(const std::string& applicationName) const {
    std::string out;
    for (const auto& piece : pieces_) {
        if (const auto* text = std::get_if<std::string>(&piece)) {
            out += *text;
        } else {
            out += applicationName;  // applicationName is the only token
        }
    }
    return out;
}

namespace {
std::shared_ptr<const AppShortcutsProvider>& registeredProvider() {
    // Created on first use and never destroyed, so a static registrar in another translation unit
    // works whatever the static initialization order.
    static auto* provider = new std::shared_ptr<const AppShortcutsProvider>();
    return *provider;
}
}  // namespace

void registerAppShortcutsProvider(std::shared_ptr<const AppShortcutsProvider> provider) {
    // Replaces any earlier provider; passing nullptr clears the registration.
    registeredProvider() = std::move(provider);
}

std::shared_ptr<const AppShortcutsProvider> registeredAppShortcutsProvider() {
    return registeredProvider();
}

}  // namespace AppIntents
