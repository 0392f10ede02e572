#include "platform/foundation/URLComponents.h"

#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/URLCharacterSets.h"

namespace Foundation {

namespace {
// The query set without "&" and "=", which would split an item.
const CharacterSet& queryItemSet() {
    static const CharacterSet set = CharacterSet(URLCharacterSets::query()).remove("&=");
    return set;
}

std::string decode(std::string_view text) {
    return removingPercentEncoding(text).value_or(std::string(text));
}

std::optional<std::string> decodeIfPresent(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return decode(*text);
}

std::string encodeHost(std::string_view host) {
    // Appended, not "[" + text: g++ 12 at -O3 takes that for an overlapping copy (a -Wrestrict false alarm).
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        return std::string("[")
            .append(percentEncodedBytes(host.substr(1, host.size() - 2), URLCharacterSets::ipLiteral()))
            .append("]");
    if (host.find(':') != std::string_view::npos)
        return std::string("[").append(percentEncodedBytes(host, URLCharacterSets::ipLiteral())).append("]");
    return percentEncodedBytes(host, URLCharacterSets::host());
}
}  // namespace

std::optional<URLComponents> URLComponents::parse(std::string_view text) {
    if (text.empty()) return URLComponents();
    auto url = URL::parse(text);
    if (!url) return std::nullopt;
    URLComponents components;
    components.scheme = url->scheme();
    if (url->hasAuthority_) {
        components.user = decodeIfPresent(url->part(url->user_));
        components.password = decodeIfPresent(url->part(url->password_));
        components.host = decode(url->part(url->host_).value_or(std::string()));
        components.port = url->port();
    }
    components.percentEncodedPath_ = url->percentEncodedPath();
    components.percentEncodedQuery_ = url->query();
    components.percentEncodedFragment = url->fragment();
    return components;
}

std::string URLComponents::path() const {
    return decode(percentEncodedPath_);
}

void URLComponents::setPath(std::string_view path) {
    percentEncodedPath_ = percentEncodedBytes(path, URLCharacterSets::path());
}

std::optional<std::vector<URLQueryItem>> URLComponents::queryItems() const {
    if (!percentEncodedQuery_) return std::nullopt;
    std::vector<URLQueryItem> items;
    std::string_view query = *percentEncodedQuery_;
    if (query.empty()) return items;
    while (true) {
        auto amp = query.find('&');
        auto item = query.substr(0, amp);
        auto equals = item.find('=');
        if (equals == std::string_view::npos)
            items.push_back({decode(item), std::nullopt});
        else
            items.push_back({decode(item.substr(0, equals)), decode(item.substr(equals + 1))});
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return items;
}

void URLComponents::setQueryItems(std::optional<std::vector<URLQueryItem>> items) {
    if (!items) {
        percentEncodedQuery_.reset();
        return;
    }
    std::string query;
    for (std::size_t i = 0; i < items->size(); ++i) {
        const auto& item = (*items)[i];
        if (i > 0) query += '&';
        query += percentEncodedBytes(item.name, queryItemSet());
        if (item.value) {
            query += '=';
            query += percentEncodedBytes(*item.value, queryItemSet());
        }
    }
    percentEncodedQuery_ = std::move(query);
}

std::string URLComponents::string() const {
    std::string out;
    if (scheme) {
        out += *scheme;
        out += ':';
    }
    if (user || password || host || port) {
        out += "//";
        if (user || password) {
            out += percentEncodedBytes(user.value_or(std::string()), URLCharacterSets::user());
            if (password) {
                out += ':';
                out += percentEncodedBytes(*password, URLCharacterSets::password());
            }
            out += '@';
        }
        if (host) out += encodeHost(*host);
        if (port) {
            out += ':';
            out += std::to_string(*port);
        }
    }
    out += percentEncodedPath_;
    if (percentEncodedQuery_) {
        out += '?';
        out += *percentEncodedQuery_;
    }
    if (percentEncodedFragment) {
        out += '#';
        out += *percentEncodedFragment;
    }
    return out;
}

std::optional<URL> URLComponents::url() const {
    bool hasAuthority = user || password || host || port;
    if (hasAuthority && !percentEncodedPath_.empty() && !percentEncodedPath_.starts_with('/'))
        return std::nullopt;
    if (!hasAuthority && percentEncodedPath_.starts_with("//")) return std::nullopt;
    return URL::parse(string());
}

}  // namespace Foundation
