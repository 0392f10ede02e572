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
    // Each case also sits after seven and after nine ASCII bytes, so that it meets the eight-byte scan at
    // every alignment, and before ASCII, so that a check reading past the sequence shows.
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"caf\xC3\xA9 \xF0\x9F\x8E\xA3", true},
        {"\x7F", true},
        // The ends of each length's range.
        {"\xC2\x80", true},
        {"\xDF\xBF", true},
        {"\xE0\xA0\x80", true},
        {"\xED\x9F\xBF", true},          // U+D7FF, below the surrogates
        {"\xEE\x80\x80", true},          // U+E000, above them
        {"\xEF\xBF\xBF", true},
        {"\xF0\x90\x80\x80", true},
        {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF
        // Overlongs.
        {"\xC0\xAF", false},
        {"\xC1\xBF", false},
        {"\xE0\x9F\xBF", false},
        {"\xF0\x8F\xBF\xBF", false},
        // Surrogates, alone and paired.
        {"\xED\xA0\x80", false},
        {"\xED\xBF\xBF", false},
        {"\xED\xA0\xBD\xED\xB2\xA9", false},
        // Above U+10FFFF, and leads that never start a sequence.
        {"\xF4\x90\x80\x80", false},
        {"\xF5\x80\x80\x80", false},
        {"\xFF", false},
        {"\xFE", false},
        // A continuation byte without a lead, and sequences cut short or broken by ASCII.
        {"\x80", false},
        {"\xBF", false},
        {"\xC3", false},
        {"\xE2\x82", false},
        {"\xF0\x9F\x8E", false},
        {"\xC3" "A", false},
        {"\xE2" "A\xAC", false},
        {"\xF0\x9F\x8E" "A", false},
        // The lead itself is valid; a later continuation byte is not.
        {"\xE2\x82\xC0", false},
        {"\xF0\x9F\x8E\xFF", false},
    };
    for (const auto& [bytes, valid] : cases) {
        for (const std::string& text : {bytes, "1234567" + bytes, "123456789" + bytes + "z"}) {
            SCOPED_TRACE(testing::PrintToString(text));
            EXPECT_EQ(isValidUTF8(text), valid);
        }
    }
    // A bad byte found only after a long valid run.
    EXPECT_TRUE(isValidUTF8(std::string(100, 'a') + "\xC3\xA9" + std::string(100, 'b')));
    EXPECT_FALSE(isValidUTF8(std::string(100, 'a') + "\xC3\xA9" + std::string(100, 'b') + "\x80"));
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
