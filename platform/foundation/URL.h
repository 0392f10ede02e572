#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Foundation {

// A parsed URL, with the current generation of the platform's parsing: a text is refused only for structural
// faults (empty, a bad port, a bad host); characters outside a component's set are percent-encoded.
class URL {
public:
    // URL(string:): nullopt when the text is no URL.
    static std::optional<URL> parse(std::string_view text);
    // A file URL for an absolute path ("file:///a/b%20c").
    static URL fileURLWithPath(std::string_view path);

    const std::string& absoluteString() const { return text_; }
    std::optional<std::string> scheme() const;
    // Percent-decoded; an IP literal without its brackets. nullopt without an authority or with an empty
    // host.
    std::optional<std::string> host() const;
    std::optional<int> port() const;
    std::string path() const;                    // percent-decoded
    std::string percentEncodedPath() const;
    std::optional<std::string> query() const;    // percent-encoded, without "?"
    std::optional<std::string> fragment() const; // percent-encoded, without "#"
    bool isFileURL() const;

    bool operator==(const URL& other) const { return text_ == other.text_; }
    bool operator<(const URL& other) const { return text_ < other.text_; }

private:
    struct Range {
        std::size_t begin = std::string::npos;
        std::size_t end = std::string::npos;
        bool present() const { return begin != std::string::npos; }
    };
    URL() = default;
    std::optional<std::string> part(Range r) const;

    std::string text_;
    Range scheme_, user_, password_, host_, port_, path_, query_, fragment_;
    bool hasAuthority_ = false;

    friend class URLParser;
    friend class URLComponents;
};

}  // namespace Foundation
