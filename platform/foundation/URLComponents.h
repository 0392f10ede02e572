#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/URL.h"

namespace Foundation {

struct URLQueryItem {
    std::string name;
    std::optional<std::string> value;
    bool operator==(const URLQueryItem&) const = default;
};

// URLComponents: parse a URL text into its parts, change them, and build the URL again.
class URLComponents {
public:
    URLComponents() = default;
    // nullopt when the text cannot be parsed; invalid characters are percent-encoded, as URL::parse does.
    static std::optional<URLComponents> parse(std::string_view text);

    std::optional<std::string> scheme;
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::optional<std::string> host;
    std::optional<int> port;

    // The path as written in the URL (percent-encoded) and decoded; setting the decoded form encodes it.
    const std::string& percentEncodedPath() const { return percentEncodedPath_; }
    void setPercentEncodedPath(std::string path) { percentEncodedPath_ = std::move(path); }
    std::string path() const;
    void setPath(std::string_view path);

    // Query items; setting them replaces the whole query. A space becomes %20, "+" stays, "&" "=" "#" are escaped.
    std::optional<std::vector<URLQueryItem>> queryItems() const;
    void setQueryItems(std::optional<std::vector<URLQueryItem>> items);
    const std::optional<std::string>& percentEncodedQuery() const { return percentEncodedQuery_; }
    void setPercentEncodedQuery(std::optional<std::string> query) { percentEncodedQuery_ = std::move(query); }

    std::optional<std::string> percentEncodedFragment;

    // The composed text ("scheme:" "//authority" path "?query" "#fragment").
    std::string string() const;
    // nullopt with an authority and a non-empty path without a leading "/", without an authority and a path that
    // starts with "//", or when the text does not parse as a URL.
    std::optional<URL> url() const;

private:
    std::string percentEncodedPath_;
    std::optional<std::string> percentEncodedQuery_;
};

}  // namespace Foundation
