/*
 * Table-driven tests of URL::parse, its accessors and URL::fileURLWithPath. Each parse case pairs
 * an input with the absolute string expected back, or nullopt where parsing must fail. The table
 * shows which malformed text is rejected and which is kept by percent-encoding it. The accessor
 * and file tests check that components come back decoded while the absolute string stays encoded,
 * and that a file URL parses back to an equal URL.
 */
#include "platform/foundation/URL.h"

#include <gtest/gtest.h>

using namespace Foundation;

TEST(URL, ParsesTheCurrentGeneration) {
    // The cases show the parser's rules. A stray or incomplete percent sign becomes %25 while a
    // valid escape is kept. A space in an http host is rejected, but in an unknown scheme's host
    // it is encoded. Brackets in a host must enclose the whole host and be followed only by a port
    // or the path. A port must be digits or empty.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"", std::nullopt},
        {" ", "%20"},
        {"a b", "a%20b"},
        {"http://h/caf\xC3\xA9", "http://h/caf%C3%A9"},
        {"http://h/a%zz", "http://h/a%25zz"},
        {"http://h/100%", "http://h/100%25"},
        {"http://h/a%20b", "http://h/a%20b"},
        {"a#b#c", "a#b%23c"},
        {"brookwise://zone/25.0/-80.5", "brookwise://zone/25.0/-80.5"},
        {"brookwise://zone/1e-05/-80.5", "brookwise://zone/1e-05/-80.5"},
        {"brookwise://", "brookwise://"},
        {"brookwise://ear-live", "brookwise://ear-live"},
        {"http://exa mple.com/", std::nullopt},
        {"x://exa mple/", "x://exa%20mple/"},
        {"x://[unterminated/", std::nullopt},
        {"x://a]b/", std::nullopt},
        {"x://a[b]c/", std::nullopt},
        {"https://[fe80::1]x:433/", std::nullopt},
        {"http://[::1/p", std::nullopt},
        {"https://h/p[1]", "https://h/p%5B1%5D"},
        {"http://h:abc/", std::nullopt},
        {"http://h:-1/", std::nullopt},
        {"http://h:/", "http://h:/"},
        {"http://[::1]:8080/", "http://[::1]:8080/"},
        {"http://[fe80::1%en0]/", "http://[fe80::1%25en0]/"},
        {"http://[fe80::1%25en0]/", "http://[fe80::1%25en0]/"},
        {"http://[::1 ]/", std::nullopt},
        {"https://caf\xC3\xA9.fr/", "https://caf%C3%A9.fr/"},
        {"http://h/p?q=a b&r=?/#f g", "http://h/p?q=a%20b&r=?/#f%20g"},
        {"http://us er:p w@h/", "http://us%20er:p%20w@h/"},
        {"a b:c", std::nullopt},
        {"a:b c", "a:b%20c"},
        {"/a b/c:d", "/a%20b/c:d"},
        {"http://127.0.0.1:8787/api/public/spot-forecast/us fl#1",
         "http://127.0.0.1:8787/api/public/spot-forecast/us%20fl#1"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        auto url = URL::parse(text);
        // Asserting rather than expecting stops the case before *expected is read when parse and
        // the table disagree.
        ASSERT_EQ(url.has_value(), expected.has_value());
        if (url) {
            EXPECT_EQ(url->absoluteString(), *expected);
        }
    }
}

TEST(URL, Accessors) {
    auto zone = URL::parse("brookwise://zone/25.0/-80.5");
    ASSERT_TRUE(zone);
    EXPECT_EQ(zone->scheme(), "brookwise");
    EXPECT_EQ(zone->host(), "zone");
    EXPECT_EQ(zone->path(), "/25.0/-80.5");
    EXPECT_EQ(zone->port(), std::nullopt);
    EXPECT_EQ(zone->query(), std::nullopt);
    EXPECT_FALSE(zone->isFileURL());

    auto bare = URL::parse("brookwise://");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->host(), std::nullopt);
    EXPECT_EQ(bare->path(), "");

    // The scheme keeps its case, the host loses its brackets, and path() decodes the escapes that
    // percentEncodedPath() keeps.
    auto full = URL::parse("HTTP://u:p@[::1]:8080/a%20b/caf%C3%A9?x=1&y#frag");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->scheme(), "HTTP");
    EXPECT_EQ(full->host(), "::1");
    EXPECT_EQ(full->port(), 8080);
    EXPECT_EQ(full->path(), "/a b/caf\xC3\xA9");
    EXPECT_EQ(full->percentEncodedPath(), "/a%20b/caf%C3%A9");
    EXPECT_EQ(full->query(), "x=1&y");
    EXPECT_EQ(full->fragment(), "frag");

    auto custom = URL::parse("x://exa mple/");
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->host(), "exa mple");

    // A trailing question mark gives an empty query, not a missing one.
    auto relative = URL::parse("a?");
    ASSERT_TRUE(relative);
    EXPECT_EQ(relative->scheme(), std::nullopt);
    EXPECT_EQ(relative->host(), std::nullopt);
    EXPECT_EQ(relative->path(), "a");
    EXPECT_EQ(relative->query(), "");
}

TEST(URL, FileURLs) {
    // Unlike parse, building from a path also encodes ? and #, since here they belong to the name;
    // the semicolon stays as it is.
    auto url = URL::fileURLWithPath("/a/b c/100%;x?#");
    EXPECT_EQ(url.absoluteString(), "file:///a/b%20c/100%25;x%3F%23");
    EXPECT_TRUE(url.isFileURL());
    EXPECT_EQ(url.host(), std::nullopt);
    EXPECT_EQ(url.path(), "/a/b c/100%;x?#");
    EXPECT_EQ(URL::parse(url.absoluteString()), url);

    // A path without a leading slash is still made absolute.
    auto relative = URL::fileURLWithPath("name.txt");
    EXPECT_TRUE(relative.absoluteString().starts_with("file:///"));
    EXPECT_TRUE(relative.path().ends_with("/name.txt"));
}
