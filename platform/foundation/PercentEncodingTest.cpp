/*
 * Checks the path set member by member, then runs the encode and decode functions against tables
 * of inputs and expected results. The cases cover punctuation kept or escaped, a literal '%',
 * multi-byte UTF-8 and the empty string. They also cover hand-built and edited sets and inputs
 * refused as invalid UTF-8 or malformed escapes.
 */
#include "platform/foundation/PercentEncoding.h"

#include <gtest/gtest.h>

using namespace Foundation;

TEST(PercentEncoding, PathAllowedHoldsExactlyItsMembers) {
    const std::string members =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!$&'()*+,-./:=@_~";
    for (int c = 0; c < 128; ++c) {
        SCOPED_TRACE(c);
        bool listed = members.find(static_cast<char>(c)) != std::string::npos;
        EXPECT_EQ(CharacterSet::urlPathAllowed().contains(static_cast<unsigned char>(c)), listed);
    }
    // 0xC3 is a UTF-8 lead byte, and contains answers false for every byte past 127.
    EXPECT_FALSE(CharacterSet::urlPathAllowed().contains(0xC3));
}

TEST(PercentEncoding, EncodesForAPath) {
    // Each pair is an input and its expected encoding. "%20" becoming "%2520" shows that existing
    // escapes are encoded again, not kept.
    const std::pair<std::string, std::string> cases[] = {
        {"us-fl-keys", "us-fl-keys"},
        {"a b", "a%20b"},
        {"what?", "what%3F"},
        {"a;b", "a%3Bb"},
        {"#1", "%231"},
        {"100%", "100%25"},
        {"%20", "%2520"},
        {"us/fl", "us/fl"},
        {"x:y@z", "x:y@z"},
        {"\xC3\xA9", "%C3%A9"},
        {"[]", "%5B%5D"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(addingPercentEncoding(text, CharacterSet::urlPathAllowed()), expected);
    }
}

TEST(PercentEncoding, OtherSetsAndInvalidText) {
    EXPECT_EQ(addingPercentEncoding("abcd \xD0\xB0\xD0\xB1\xD0\xB2\xD0\xB3", CharacterSet::alphanumerics()),
              "abcd%20%D0%B0%D0%B1%D0%B2%D0%B3");
    EXPECT_EQ(addingPercentEncoding("a;b?c", CharacterSet::urlQueryAllowed()), "a;b?c");
    // "%" is escaped even when a set claims it.
    EXPECT_EQ(addingPercentEncoding("5%", CharacterSet("5%")), "5%25");
    // Copies the shared path set before editing it, leaving the static one unchanged. The calls
    // chain because remove and insert each return the set.
    auto custom = CharacterSet(CharacterSet::urlPathAllowed()).remove("/").insert(";");
    EXPECT_EQ(addingPercentEncoding("a/b;c", custom), "a%2Fb;c");
    // 0xFF never occurs in UTF-8 and ED A0 80 encodes a surrogate, so both inputs give nullopt.
    EXPECT_EQ(addingPercentEncoding("a\xFF", CharacterSet::urlPathAllowed()), std::nullopt);
    EXPECT_EQ(addingPercentEncoding("\xED\xA0\x80", CharacterSet::urlPathAllowed()), std::nullopt);
    // The byte-wise form encodes what the checked one refuses.
    EXPECT_EQ(percentEncodedBytes("a\xFF%", CharacterSet::urlPathAllowed()), "a%FF%25");
}

TEST(PercentEncoding, Removes) {
    // "%FF" decodes to a lone byte that is not UTF-8, so it fails like the malformed escapes.
    // "a+b" shows that '+' is left alone.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"a%20b", "a b"},
        {"caf%C3%A9", "caf\xC3\xA9"},
        {"%c3%a9", "\xC3\xA9"},
        {"a+b", "a+b"},
        {"%2520", "%20"},
        {"plain", "plain"},
        {"", ""},
        {"%", std::nullopt},
        {"%2", std::nullopt},
        {"%zz", std::nullopt},
        {"%FF", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(removingPercentEncoding(text), expected);
    }
}
