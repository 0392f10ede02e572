/*
 * Checks the provider's single shortcut (its phrases, titles, symbol and intent), and that the
 * extension bundle exposes the provider through the static registration alone.
 */
#include "intents-extension/BrookwiseShortcuts.h"

#include <gtest/gtest.h>

#include "intents-extension/OpenBrookwiseIntent.h"
#include "platform/appintents/AppIntentsExtension.h"

namespace BrookwiseIntents {
namespace {

TEST(BrookwiseShortcuts, OffersTheForecastIntentUnderThreePhrasesEndingWithTheAppName) {
    auto shortcuts = BrookwiseShortcuts().appShortcuts();
    ASSERT_EQ(shortcuts.size(), 1u);
    const auto& shortcut = shortcuts[0];

    std::vector<std::string> spoken;
    for (const auto& phrase : shortcut.phrases()) {
        ASSERT_FALSE(phrase.pieces().empty());
        // Every phrase must end with the application-name token rather than literal text, so
        // resolving with another name changes only its tail.
        EXPECT_EQ(phrase.pieces().back(),
                  AppIntents::AppShortcutPhrase::Piece(AppIntents::AppShortcutPhraseToken::applicationName));
        spoken.push_back(phrase.resolved("Brookwise"));
    }
    EXPECT_EQ(spoken,
              (std::vector<std::string>{"Check fishing forecast in Brookwise", "What's the bite in Brookwise",
                                        "Is it a good day to fish in Brookwise"}));
    EXPECT_EQ(shortcut.shortTitle().resolved(), "Fishing Forecast");
    EXPECT_EQ(shortcut.systemImageName(), "fish");

    auto intent = shortcut.makeIntent();
    // makeIntent returns a base pointer; a null from dynamic_cast would mean the shortcut makes
    // some other intent.
    ASSERT_TRUE(dynamic_cast<OpenBrookwiseIntent*>(intent.get()));
    EXPECT_EQ(intent->title().resolved(), "Check Fishing Forecast");
    EXPECT_FALSE(intent->openAppWhenRun());
    EXPECT_TRUE(intent->isDiscoverable());
}

TEST(BrookwiseShortcuts, TheSystemFindsTheProviderWithoutTheExtensionHandingItOver) {
    // Nothing here hands the provider over; the bundle can only know it through the static
    // registration object in BrookwiseShortcuts.cpp.
    auto provider = AppIntents::ExtensionBundle::main().shortcutsProvider;
    EXPECT_TRUE(std::dynamic_pointer_cast<const BrookwiseShortcuts>(provider));
}

}  // namespace
}  // namespace BrookwiseIntents
