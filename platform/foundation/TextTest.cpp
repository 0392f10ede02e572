#include "platform/foundation/Text.h"

#include <gtest/gtest.h>

using namespace Foundation;

namespace {
using Clusters = std::vector<std::string_view>;
}

TEST(Text, GraphemeClusters) {
    const std::pair<std::string, Clusters> cases[] = {
        {"", {}},
        {"Tx", {"T", "x"}},
        // T with a combining acute and a combining dot below stays one character.
        {"T\xCC\x81\xCC\xA3x", {"T\xCC\x81\xCC\xA3", "x"}},
        {"e\xCC\x81", {"e\xCC\x81"}},
        // man ZWJ woman ZWJ girl: one family.
        {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7!",
         {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", "!"}},
        // Two regional indicators make one flag; a third starts the next.
        {"\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xAB",
         {"\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", "\xF0\x9F\x87\xAB"}},
        {"\r\n", {"\r\n"}},
        // Each bad byte is a character of its own, and a mark after one does not join it.
        {"a\xFF\xFE!", {"a", "\xFF", "\xFE", "!"}},
        {"\xE2\x82", {"\xE2", "\x82"}},
        {"\xFF\xCC\x81", {"\xFF", "\xCC\x81"}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_EQ(graphemeClusters(text), expected);
    }
}

TEST(Text, ValidUTF8) {
    EXPECT_TRUE(isValidUTF8("caf\xC3\xA9 \xF0\x9F\x8E\xA3"));
    EXPECT_TRUE(isValidUTF8(""));
    for (std::string bad : {"\xFF", "\xC0\xAF", "\xED\xA0\x80", "\xE2\x82", "\xF4\x90\x80\x80"}) {
        SCOPED_TRACE(testing::PrintToString(bad));
        EXPECT_FALSE(isValidUTF8(bad));
    }
}

TEST(Text, CanonicalEquivalence) {
    const std::string precomposed = "caf\xC3\xA9";
    const std::string decomposed = "cafe\xCC\x81";
    EXPECT_TRUE(canonicallyEquivalent(precomposed, decomposed));
    EXPECT_EQ(canonicalDecomposition(precomposed), decomposed);
    EXPECT_FALSE(canonicallyEquivalent(precomposed, "cafe"));
    // Marks of different classes commute; marks of the same class do not.
    EXPECT_TRUE(canonicallyEquivalent("q\xCC\x81\xCC\xA3", "q\xCC\xA3\xCC\x81"));
    EXPECT_FALSE(canonicallyEquivalent("q\xCC\x81\xCC\x80", "q\xCC\x80\xCC\x81"));
    EXPECT_FALSE(canonicallyEquivalent("a\xFF", "a\xFE"));
}
