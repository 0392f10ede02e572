#include "platform/foundation/URLComponents.h"

#include <gtest/gtest.h>

using namespace Foundation;

namespace {
const std::string kBase = "http://127.0.0.1:8787";

std::string queryFor(std::optional<std::string> value) {
    URLComponents components;
    components.setQueryItems(std::vector<URLQueryItem>{{"q", std::move(value)}});
    return components.percentEncodedQuery().value_or("<none>");
}
}  // namespace

TEST(URLComponents, EncodesQueryItemValues) {
    const std::pair<std::string, std::string> cases[] = {
        {"keys", "q=keys"},
        {" ", "q=%20"},
        {"a+b", "q=a+b"},
        {"a&b=c", "q=a%26b%3Dc"},
        {"#1", "q=%231"},
        {"100%", "q=100%25"},
        {"%20", "q=%2520"},
        {"/?:@!$'()*,;", "q=/?:@!$'()*,;"},
        {"\"<>[]\\^`{|}", "q=%22%3C%3E%5B%5D%5C%5E%60%7B%7C%7D"},
        {"Cayo Hueso \xC3\xA9", "q=Cayo%20Hueso%20%C3%A9"},
        {"", "q="},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(queryFor(value), expected);
    }
    EXPECT_EQ(queryFor(std::nullopt), "q");
}

TEST(URLComponents, QueryItemsRoundTripAndReplaceTheQuery) {
    auto components = *URLComponents::parse(kBase + "/api/public/spots?old=1");
    std::vector<URLQueryItem> items = {{"q", "a b&c=d+e%"}, {"flag", std::nullopt}, {"", ""}};
    components.setQueryItems(items);
    EXPECT_EQ(components.queryItems(), items);
    EXPECT_EQ(components.string(), kBase + "/api/public/spots?q=a%20b%26c%3Dd+e%25&flag&=");

    components.setQueryItems(std::vector<URLQueryItem>{});
    EXPECT_EQ(components.url()->absoluteString(), kBase + "/api/public/spots?");
    EXPECT_EQ(components.queryItems(), std::vector<URLQueryItem>{});

    components.setQueryItems(std::nullopt);
    EXPECT_EQ(components.url()->absoluteString(), kBase + "/api/public/spots");
    EXPECT_EQ(components.queryItems(), std::nullopt);

    // "+" is no space when read back either.
    auto parsed = *URLComponents::parse("x:/p?a=1+2&b=%C3%A9&c");
    EXPECT_EQ(parsed.queryItems(),
              (std::vector<URLQueryItem>{{"a", "1+2"}, {"b", "\xC3\xA9"}, {"c", std::nullopt}}));
}

TEST(URLComponents, KeepsAnAppendedPathVerbatim) {
    auto spots = URLComponents::parse(kBase + "/api/public/spots");
    ASSERT_TRUE(spots);
    EXPECT_EQ(spots->percentEncodedPath(), "/api/public/spots");
    spots->setQueryItems(std::vector<URLQueryItem>{{"q", " "}});
    EXPECT_EQ(spots->url()->absoluteString(), kBase + "/api/public/spots?q=%20");

    EXPECT_EQ(URLComponents::parse("https://h/v1/" + std::string("/x"))->percentEncodedPath(), "/v1//x");
    auto withQuery = URLComponents::parse("https://h/v1?k=1" + std::string("/x"));
    EXPECT_EQ(withQuery->percentEncodedPath(), "/v1");
    EXPECT_EQ(withQuery->percentEncodedQuery(), "k=1/x");

    EXPECT_EQ(URLComponents::parse("http://exa mple/"), std::nullopt);
}

TEST(URLComponents, ParsesAndComposes) {
    const std::string text = "https://u%20s:p%3Aw@h.example:8443/a%20b?x=1#frag";
    auto components = URLComponents::parse(text);
    ASSERT_TRUE(components);
    EXPECT_EQ(components->scheme, "https");
    EXPECT_EQ(components->user, "u s");
    EXPECT_EQ(components->password, "p:w");
    EXPECT_EQ(components->host, "h.example");
    EXPECT_EQ(components->port, 8443);
    EXPECT_EQ(components->path(), "/a b");
    EXPECT_EQ(components->percentEncodedQuery(), "x=1");
    EXPECT_EQ(components->percentEncodedFragment, "frag");
    EXPECT_EQ(components->string(), "https://u%20s:p:w@h.example:8443/a%20b?x=1#frag");

    EXPECT_EQ(URLComponents::parse("brookwise://")->string(), "brookwise://");
    EXPECT_EQ(URLComponents::parse("http://[::1]:8080/")->host, "::1");
    EXPECT_EQ(URLComponents::parse("http://[::1]:8080/")->string(), "http://[::1]:8080/");

    URLComponents built;
    built.scheme = "brookwise";
    built.host = "zone";
    built.setPath("/25.0/-80.5 x?#%");
    EXPECT_EQ(built.percentEncodedPath(), "/25.0/-80.5%20x%3F%23%25");
    EXPECT_EQ(built.path(), "/25.0/-80.5 x?#%");
    EXPECT_EQ(built.url()->host(), "zone");
}

TEST(URLComponents, RefusesPathsThatCannotFollowTheAuthority) {
    URLComponents relativeWithHost;
    relativeWithHost.scheme = "https";
    relativeWithHost.host = "h";
    relativeWithHost.setPercentEncodedPath("api");
    EXPECT_EQ(relativeWithHost.url(), std::nullopt);

    URLComponents doubleSlash;
    doubleSlash.scheme = "https";
    doubleSlash.setPercentEncodedPath("//h/api");
    EXPECT_EQ(doubleSlash.url(), std::nullopt);

    URLComponents portOnly;
    portOnly.scheme = "x";
    portOnly.port = 80;
    EXPECT_EQ(portOnly.url()->absoluteString(), "x://:80");
}
