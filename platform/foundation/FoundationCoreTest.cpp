/*
 * Tests that a manual clock drives Date::now and is uninstalled with its scope, along with date
 * formatting, localized formatting and lookup, and resource lookup in a temporary bundle folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/LocalizedString.h"

using namespace Foundation;

TEST(Date, ManualClockDrivesNowAndScopedClockRestores) {
    auto before = Clock::current();
    {
        auto clock = std::make_shared<ManualClock>(1000.0);
        ScopedClock scoped(clock);
        EXPECT_EQ(Date::now().timeIntervalSince1970, 1000.0);
        clock->advance(2.5);
        EXPECT_EQ(Date::now().timeIntervalSince1970, 1002.5);
    }
    // Compares the shared pointers, so the very clock that was current before must be back.
    EXPECT_EQ(Clock::current(), before);
}

TEST(Date, EpochMillisecondsAndISO8601) {
    EXPECT_EQ(Date::fromEpochMilliseconds(1500).timeIntervalSince1970, 1.5);
    EXPECT_EQ(Date{0}.iso8601(), "1970-01-01T00:00:00Z");
    // Zero has no fraction and prints no milliseconds; 1.5 prints .500.
    EXPECT_EQ(Date{1.5}.iso8601(), "1970-01-01T00:00:01.500Z");
    EXPECT_EQ(Date{1e300}.iso8601(), "invalid date");
}

TEST(LocalizedString, FormatsArgumentsAndFallsBackToTheKey) {
    EXPECT_EQ(LocalizedStringResource("Score %lld", {std::int64_t{81}}).resolved(), "Score 81");
    EXPECT_EQ(LocalizedStringResource("· %@", {std::string("06:00–09:00")}).resolved(), "· 06:00–09:00");
    EXPECT_EQ(formatLocalized("%2$@ %1$@ 100%%", {std::string("a"), std::string("b")}), "b a 100%");
    // A missing argument prints "(null)".
    EXPECT_EQ(formatLocalized("%@ and %@", {std::string("one")}), "one and (null)");
    Bundle::main().setLocalizedStrings({{"No score", "Pas de score"}});
    EXPECT_EQ(LocalizedStringResource("No score").resolved(), "Pas de score");
    // The main bundle is process-wide, so the table is emptied for later tests.
    Bundle::main().setLocalizedStrings({});
}

TEST(Bundle, FindsResourcesOnlyWhenTheFileExists) {
    // The process id keeps this folder apart from other test runs.
    auto dir = std::filesystem::temp_directory_path() / ("bundle-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "main.jsbundle") << "// script";
    auto previous = Bundle::main().bundlePath();
    Bundle::main().setBundlePath(dir.string());
    auto url = Bundle::main().urlForResource("main", "jsbundle");
    ASSERT_TRUE(url);
    EXPECT_TRUE(url->isFileURL());
    EXPECT_EQ(url->path(), (dir / "main.jsbundle").string());
    // A missing file gives no URL rather than a URL to a path that does not exist.
    EXPECT_FALSE(Bundle::main().urlForResource("missing", "jsbundle"));
    // Restored because Bundle::main() outlives the test.
    Bundle::main().setBundlePath(previous);
    std::filesystem::remove_all(dir);
}
