#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/appintents/AppIntent.h"
#include "platform/foundation/LocalizedString.h"

namespace AppIntents {

// Placeholders the system fills in when it offers a phrase.
enum class AppShortcutPhraseToken { applicationName };

// A spoken phrase of an App Shortcut: texts and tokens in order ("Check the tide in " + applicationName).
class AppShortcutPhrase {
public:
    using Piece = std::variant<std::string, AppShortcutPhraseToken>;

    AppShortcutPhrase(std::initializer_list<Piece> pieces) : pieces_(pieces) {}

    const std::vector<Piece>& pieces() const { return pieces_; }
    // The phrase as a person says it, with the application's name in place of its token.
    std::string resolved(const std::string& applicationName) const;

private:
    std::vector<Piece> pieces_;
};

// One App Shortcut: an intent the system offers under spoken phrases, with a short title and a symbol name.
// The system makes a fresh copy of the intent every time it runs the shortcut.
class AppShortcut {
public:
    template <typename Intent>
    AppShortcut(Intent intent, std::vector<AppShortcutPhrase> phrases,
                Foundation::LocalizedStringResource shortTitle, std::string systemImageName)
        : makeIntent_([intent = std::move(intent)] { return std::make_unique<Intent>(intent); }),
          phrases_(std::move(phrases)),
          shortTitle_(std::move(shortTitle)),
          systemImageName_(std::move(systemImageName)) {}

    std::unique_ptr<AppIntent> makeIntent() const { return makeIntent_(); }
    const std::vector<AppShortcutPhrase>& phrases() const { return phrases_; }
    const Foundation::LocalizedStringResource& shortTitle() const { return shortTitle_; }
    const std::string& systemImageName() const { return systemImageName_; }

private:
    std::function<std::unique_ptr<AppIntent>()> makeIntent_;
    std::vector<AppShortcutPhrase> phrases_;
    Foundation::LocalizedStringResource shortTitle_;
    std::string systemImageName_;
};

// The extension's App Shortcuts, which the system reads to offer them without the app having been opened.
class AppShortcutsProvider {
public:
    virtual ~AppShortcutsProvider() = default;
    virtual std::vector<AppShortcut> appShortcuts() const = 0;
};

// The system finds an extension's App Shortcuts provider in the built extension, not through its code: the
// provider registers itself when its class loads (one static RegisterAppShortcutsProvider<Provider>).
void registerAppShortcutsProvider(std::shared_ptr<const AppShortcutsProvider> provider);
std::shared_ptr<const AppShortcutsProvider> registeredAppShortcutsProvider();
template <typename Provider>
struct RegisterAppShortcutsProvider {
    RegisterAppShortcutsProvider() { registerAppShortcutsProvider(std::make_shared<const Provider>()); }
};

}  // namespace AppIntents
