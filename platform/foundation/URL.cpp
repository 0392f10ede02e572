#include "platform/foundation/URL.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>

#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/URLCharacterSets.h"

namespace Foundation {

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHex(char c) {
    return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool isSchemeChar(char c) {
    return isAsciiLetter(c) || isDigit(c) || c == '+' || c == '-' || c == '.';
}

bool isEscapeAt(std::string_view text, std::size_t i) {
    return text[i] == '%' && i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2]);
}

void appendEscape(std::string& out, unsigned char c) {
    out += '%';
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 0xF];
}

// Writes `text` with every byte outside `allowed` escaped; valid escapes are kept and a lone "%" becomes %25.
// Answers whether anything had to be escaped.
bool appendEncoded(std::string& out, std::string_view text, const CharacterSet& allowed) {
    bool changed = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '%' && isEscapeAt(text, i)) {
            out.append(text.substr(i, 3));
            i += 2;
        } else if (c != '%' && allowed.contains(c)) {
            out += static_cast<char>(c);
        } else {
            appendEscape(out, c);
            changed = true;
        }
    }
    return changed;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

bool isSpecialScheme(std::string_view scheme) {
    static constexpr std::array<std::string_view, 6> special = {"http", "https", "ws", "wss", "ftp", "file"};
    return std::any_of(special.begin(), special.end(), [&](auto s) { return equalsIgnoringCase(scheme, s); });
}

// The host as it goes into the URL text, or nullopt when the host makes the text no URL.
std::optional<std::string> encodeHost(std::string_view host, bool ipLiteral, bool specialScheme) {
    std::string out;
    if (ipLiteral) {
        for (std::size_t i = 0; i < host.size(); ++i) {
            char c = host[i];
            if (isEscapeAt(host, i)) {
                out.append(host.substr(i, 3));
                i += 2;
            } else if (c == '%') {
                out += "%25";  // a zone id written with a bare "%"
            } else if (URLCharacterSets::ipLiteral().contains(static_cast<unsigned char>(c))) {
                out += c;
            } else {
                return std::nullopt;
            }
        }
        return out;
    }
    if (specialScheme) {
        // Special schemes would convert a non-ASCII host to its ASCII-compatible (IDNA) form; we do no IDNA
        // and percent-encode it like any other scheme does. Invalid ASCII is refused.
        for (std::size_t i = 0; i < host.size(); ++i) {
            auto c = static_cast<unsigned char>(host[i]);
            if (c < 0x80 && !URLCharacterSets::host().contains(c) && !isEscapeAt(host, i))
                return std::nullopt;
        }
    } else if (host.find_first_of("[]") != std::string_view::npos) {
        return std::nullopt;
    }
    appendEncoded(out, host, URLCharacterSets::host());
    return out;
}
}  // namespace

class URLParser {
  public:
    static std::optional<URL> parse(std::string_view text);
};

std::optional<URL> URLParser::parse(std::string_view text) {
    constexpr auto npos = std::string_view::npos;
    if (text.empty()) return std::nullopt;

    std::optional<std::string_view> scheme;
    std::string_view rest = text;
    if (isAsciiLetter(text[0])) {
        std::size_t i = 1;
        while (i < text.size() && isSchemeChar(text[i])) ++i;
        if (i < text.size() && text[i] == ':') {
            scheme = text.substr(0, i);
            rest = text.substr(i + 1);
        }
    } else if (text[0] == ':') {
        scheme = text.substr(0, 0);
        rest = text.substr(1);
    }

    std::optional<std::string_view> query, fragment;
    if (auto hash = rest.find('#'); hash != npos) {
        fragment = rest.substr(hash + 1);
        rest = rest.substr(0, hash);
    }
    if (auto question = rest.find('?'); question != npos) {
        query = rest.substr(question + 1);
        rest = rest.substr(0, question);
    }

    const bool hasAuthority = rest.starts_with("//");
    std::string_view path = rest;
    std::optional<std::string_view> user, password, port;
    std::string_view host;
    bool ipLiteral = false;
    if (hasAuthority) {
        auto slash = rest.find('/', 2);
        std::string_view authority = rest.substr(2, slash == npos ? npos : slash - 2);
        path = slash == npos ? std::string_view() : rest.substr(slash);

        std::string_view hostAndPort = authority;
        if (auto at = authority.rfind('@'); at != npos) {
            auto userinfo = authority.substr(0, at);
            hostAndPort = authority.substr(at + 1);
            if (auto colon = userinfo.rfind(':'); colon != npos) {
                user = userinfo.substr(0, colon);
                password = userinfo.substr(colon + 1);
            } else {
                user = userinfo;
            }
        }
        if (hostAndPort.starts_with('[')) {
            auto close = hostAndPort.find(']');
            if (close == npos) return std::nullopt;
            host = hostAndPort.substr(1, close - 1);
            ipLiteral = true;
            auto after = hostAndPort.substr(close + 1);
            if (!after.empty()) {
                if (after[0] != ':') return std::nullopt;
                port = after.substr(1);
            }
        } else {
            auto colon = hostAndPort.find(':');
            host = hostAndPort.substr(0, colon);
            if (colon != npos) port = hostAndPort.substr(colon + 1);
        }
        if (port && !std::all_of(port->begin(), port->end(), isDigit)) return std::nullopt;
    }

    URL url;
    std::string& out = url.text_;
    out.reserve(text.size() + 8);
    auto mark = [&out](URL::Range& range, std::size_t begin) {
        range.begin = begin;
        range.end = out.size();
    };

    if (scheme) {
        out.append(*scheme);
        mark(url.scheme_, 0);
        out += ':';
    }
    if (hasAuthority) {
        url.hasAuthority_ = true;
        out += "//";
        if (user) {
            auto begin = out.size();
            appendEncoded(out, *user, URLCharacterSets::user());
            mark(url.user_, begin);
            if (password) {
                out += ':';
                begin = out.size();
                appendEncoded(out, *password, URLCharacterSets::password());
                mark(url.password_, begin);
            }
            out += '@';
        }
        auto encodedHost = encodeHost(host, ipLiteral, scheme && isSpecialScheme(*scheme));
        if (!encodedHost) return std::nullopt;
        if (ipLiteral) out += '[';
        auto begin = out.size();
        out += *encodedHost;
        mark(url.host_, begin);
        if (ipLiteral) out += ']';
        if (port) {
            out += ':';
            begin = out.size();
            out.append(*port);
            mark(url.port_, begin);
        }
    }

    auto pathBegin = out.size();
    bool pathEncoded = appendEncoded(out, path, URLCharacterSets::path());
    mark(url.path_, pathBegin);
    // A relative reference whose first segment holds a ":" would read as a scheme once escaped.
    if (!scheme && !hasAuthority && pathEncoded) {
        auto colon = path.find(':');
        if (colon != npos && colon < path.find('/')) return std::nullopt;
    }
    if (query) {
        out += '?';
        auto begin = out.size();
        appendEncoded(out, *query, URLCharacterSets::query());
        mark(url.query_, begin);
    }
    if (fragment) {
        out += '#';
        auto begin = out.size();
        appendEncoded(out, *fragment, URLCharacterSets::query());
        mark(url.fragment_, begin);
    }
    return url;
}

std::optional<URL> URL::parse(std::string_view text) {
    return URLParser::parse(text);
}

URL URL::fileURLWithPath(std::string_view path) {
    std::string absolute;
    if (!path.starts_with('/')) {
        std::error_code error;
        absolute = std::filesystem::current_path(error).string();
        if (absolute.empty() || absolute.back() != '/') absolute += '/';
    }
    absolute.append(path);
    // A file name is taken literally: its "%" is escaped too.
    return *URLParser::parse("file://" + percentEncodedBytes(absolute, URLCharacterSets::path()));
}

std::optional<std::string> URL::part(Range r) const {
    if (!r.present()) return std::nullopt;
    return text_.substr(r.begin, r.end - r.begin);
}

std::optional<std::string> URL::scheme() const {
    return part(scheme_);
}

std::optional<std::string> URL::host() const {
    if (!hasAuthority_) return std::nullopt;
    auto encoded = part(host_);
    if (!encoded || encoded->empty()) return std::nullopt;
    if (auto decoded = removingPercentEncoding(*encoded)) return decoded;
    return encoded;
}

std::optional<int> URL::port() const {
    auto digits = part(port_);
    if (!digits || digits->empty()) return std::nullopt;
    int value = 0;
    auto [end, error] = std::from_chars(digits->data(), digits->data() + digits->size(), value);
    if (error != std::errc() || end != digits->data() + digits->size()) return std::nullopt;  // beyond int
    return value;
}

std::string URL::percentEncodedPath() const {
    return part(path_).value_or(std::string());
}

std::string URL::path() const {
    auto encoded = percentEncodedPath();
    return removingPercentEncoding(encoded).value_or(encoded);
}

std::optional<std::string> URL::query() const {
    return part(query_);
}

std::optional<std::string> URL::fragment() const {
    return part(fragment_);
}

bool URL::isFileURL() const {
    auto s = scheme();
    return s && equalsIgnoringCase(*s, "file");
}

}  // namespace Foundation
