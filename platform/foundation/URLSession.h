#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/foundation/URL.h"

namespace Foundation {

// Header names compare without regard to case, as HTTP's do.
struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
using HTTPHeaders = std::map<std::string, std::string, CaseInsensitiveLess>;

struct URLRequest {
    enum class CachePolicy { useProtocolCachePolicy, reloadIgnoringLocalCacheData };

    explicit URLRequest(URL target) : url(std::move(target)) {}
    // An interval given here is the caller's own, as with withTimeoutInterval.
    URLRequest(URL target, double seconds)
        : url(std::move(target)), timeoutInterval(seconds), timeoutIntervalIsExplicit(true) {}

    URL url;
    std::string httpMethod = "GET";
    // Idle time-out in seconds: the request fails with timedOut once no data has moved for this long.
    double timeoutInterval = 60.0;
    // Set when the caller gave the interval itself; it then overrides the session's.
    bool timeoutIntervalIsExplicit = false;
    CachePolicy cachePolicy = CachePolicy::useProtocolCachePolicy;
    HTTPHeaders allHTTPHeaderFields;
    std::string httpBody;

    URLRequest& withTimeoutInterval(double seconds) {
        timeoutInterval = seconds;
        timeoutIntervalIsExplicit = true;
        return *this;
    }
};

class URLResponse {
public:
    explicit URLResponse(URL url) : url_(std::move(url)) {}
    virtual ~URLResponse() = default;
    const URL& url() const { return url_; }

private:
    URL url_;
};

class HTTPURLResponse : public URLResponse {
public:
    HTTPURLResponse(URL url, int statusCode, HTTPHeaders headers)
        : URLResponse(std::move(url)), statusCode_(statusCode), headers_(std::move(headers)) {}
    int statusCode() const { return statusCode_; }
    const HTTPHeaders& allHeaderFields() const { return headers_; }
    std::optional<std::string> valueForHTTPHeaderField(const std::string& name) const;

private:
    int statusCode_;
    HTTPHeaders headers_;
};

struct URLSessionConfiguration {
    double timeoutIntervalForRequest = 60.0;     // idle: any byte received, header bytes included, re-arms it
    double timeoutIntervalForResource = 604800;  // the whole request, a retry on a fresh connection included
    int httpMaximumConnectionsPerHost = 6;       // also how many idle kept-alive connections the session keeps
    int maximumRedirects = 20;
    // The largest body, counted after content decoding, that a response may bring; one byte more fails the
    // request with dataLengthExceedsMaximum at once. Unset: no limit, as on the platform, where a process that
    // outgrows its memory is ended instead.
    std::optional<std::size_t> maximumResponseBodyLength;

    static URLSessionConfiguration defaultConfiguration() { return {}; }
};

// Spare capacity that every body data() hands back keeps past its end, so that readers which scan in wide blocks
// (SIMD JSON parsers) can read the buffer in place instead of copying it into a padded one.
inline constexpr std::size_t kBodySpareCapacity = 64;

// The platform's URL session on libcurl. data(for:) blocks the calling thread and throws URLError for transport
// failures; 4xx and 5xx answers are responses, not errors. Redirects are followed, compressed answers are asked
// for and decoded. Requests of one session reuse its kept-alive connections; a pooled connection that the server
// closed as it was reused is retried once on a fresh one. The body is one buffer with kBodySpareCapacity bytes of
// spare capacity.
class URLSession {
public:
    explicit URLSession(URLSessionConfiguration configuration = {});
    ~URLSession();
    URLSession(const URLSession&) = delete;
    URLSession& operator=(const URLSession&) = delete;

    static URLSession& shared();

    const URLSessionConfiguration& configuration() const { return configuration_; }

    std::pair<std::string, std::shared_ptr<URLResponse>> data(const URLRequest& request);
    std::pair<std::string, std::shared_ptr<URLResponse>> data(const URL& url) { return data(URLRequest(url)); }

private:
    struct Connections;
    URLSessionConfiguration configuration_;
    std::unique_ptr<Connections> connections_;
};

}  // namespace Foundation
