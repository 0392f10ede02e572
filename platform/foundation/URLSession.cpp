#include "platform/foundation/URLSession.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string_view>

#include "platform/foundation/Error.h"

// No URL cache: every extension process is short-lived and makes a request or two, so a memory cache would
// never be hit, and a disk cache would only add state that the product never relies on.

namespace Foundation {

bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

std::optional<std::string> HTTPURLResponse::valueForHTTPHeaderField(const std::string& name) const {
    auto it = headers_.find(name);
    if (it == headers_.end()) return std::nullopt;
    return it->second;
}

namespace {

using SteadyClock = std::chrono::steady_clock;

void initCurlOnce() {
    // curl_global_init is not thread-safe itself; a function-local static makes the first caller run it
    // alone.
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)initialised;
}

std::string lowercased(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

[[noreturn]] void fail(URLError::Code code, const URL& url, const std::string& detail = {}) {
    Dictionary info;
    info["NSErrorFailingURLStringKey"] = url.absoluteString();
    if (!detail.empty()) info["NSDebugDescription"] = detail;
    throw URLError(code, std::move(info));
}

// State of one transfer, touched only by the thread that runs it (curl calls back on that thread).
struct Transfer {
    std::string body;
    HTTPHeaders headers;
    SteadyClock::time_point lastActivity = SteadyClock::now();
    curl_off_t downloaded = 0;
    curl_off_t uploaded = 0;
};

// The callbacks never throw into curl: a failure to store bytes becomes a short count, which curl reports as
// a write error.
size_t onBody(char* data, size_t size, size_t count, void* user) noexcept {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    try {
        t->body.append(data, n);
    } catch (...) {
        return 0;
    }
    t->lastActivity = SteadyClock::now();
    return n;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) noexcept {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    t->lastActivity = SteadyClock::now();
    try {
        std::string_view line(data, n);
        if (line.substr(0, 5) == "HTTP/") {
            // A new status line: a redirect or an interim answer came before. Only the final answer's fields
            // count.
            t->headers.clear();
            return n;
        }
        auto colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) return n;
        std::string name(trimmed(line.substr(0, colon)));
        std::string value(trimmed(line.substr(colon + 1)));
        t->headers.insert_or_assign(std::move(name), std::move(value));  // of several, the last one stays
    } catch (...) {
        return 0;
    }
    return n;
}

int onProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) noexcept {
    auto* t = static_cast<Transfer*>(user);
    if (dlnow != t->downloaded || ulnow != t->uploaded) {
        t->downloaded = dlnow;
        t->uploaded = ulnow;
        t->lastActivity = SteadyClock::now();
    }
    return 0;
}

URLError::Code codeFor(CURLcode result, std::string_view message) {
    switch (result) {
        case CURLE_UNSUPPORTED_PROTOCOL:
            // The scheme was checked before the transfer, so this is a redirect elsewhere or an answer that
            // is not HTTP at all (curl refuses HTTP/0.9).
            return message.find("HTTP/0.9") != std::string_view::npos ? URLError::badServerResponse
                                                                      : URLError::unsupportedURL;
        case CURLE_URL_MALFORMAT:
            return URLError::badURL;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
            return URLError::cannotFindHost;
        case CURLE_COULDNT_CONNECT:
            return URLError::cannotConnectToHost;
        case CURLE_OPERATION_TIMEDOUT:
            return URLError::timedOut;
        case CURLE_TOO_MANY_REDIRECTS:
            return URLError::httpTooManyRedirects;
        case CURLE_GOT_NOTHING:
        case CURLE_WEIRD_SERVER_REPLY:
            return URLError::badServerResponse;
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return URLError::networkConnectionLost;
        case CURLE_BAD_CONTENT_ENCODING:
            return URLError::cannotDecodeContentData;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_USE_SSL_FAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CLIENTCERT:
            return URLError::secureConnectionFailed;
        default:
            return URLError::unknown;
    }
}

std::pair<std::string, std::shared_ptr<URLResponse>> loadFile(const URL& url) {
    const std::string path = url.path();
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) fail(URLError::fileDoesNotExist, url);
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(URLError::fileDoesNotExist, url);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) fail(URLError::fileDoesNotExist, url);
    return {std::move(bytes), std::make_shared<URLResponse>(url)};
}

long millis(double seconds) {
    if (!(seconds > 0)) return 0;
    const double ms = std::ceil(seconds * 1000.0);
    if (ms >= static_cast<double>(std::numeric_limits<long>::max())) return std::numeric_limits<long>::max();
    return static_cast<long>(ms);
}

struct EasyDeleter {
    void operator()(CURL* e) const { curl_easy_cleanup(e); }
};
struct MultiDeleter {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

URLSession::URLSession(URLSessionConfiguration configuration) : configuration_(configuration) {
    initCurlOnce();
}

URLSession::~URLSession() = default;

URLSession& URLSession::shared() {
    // Each call works on handles of its own, so one session serves every thread at once.
    static URLSession session;
    return session;
}

std::pair<std::string, std::shared_ptr<URLResponse>> URLSession::data(const URLRequest& request) {
    const URL& url = request.url;
    const std::string scheme = lowercased(url.scheme().value_or(""));
    if (scheme == "file") return loadFile(url);
    if (scheme != "http" && scheme != "https") fail(URLError::unsupportedURL, url);

    double idle = request.timeoutIntervalIsExplicit && request.timeoutInterval > 0
                      ? request.timeoutInterval
                      : configuration_.timeoutIntervalForRequest;
    if (!(idle > 0)) idle = 60;
    const auto idleLimit = std::chrono::milliseconds(std::max(1L, millis(idle)));

    Transfer transfer;
    char errorText[CURL_ERROR_SIZE] = {};
    std::unique_ptr<curl_slist, ListDeleter> headerList;
    for (const auto& [name, value] : request.allHTTPHeaderFields) {
        // "Name;" is curl's way to send a field with an empty value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        curl_slist* head = curl_slist_append(headerList.get(), line.c_str());
        if (!head) fail(URLError::unknown, url, "out of memory");
        if (!headerList) headerList.reset(head);
    }

    // Declared after the buffers above, so curl is done with them before they go.
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi) fail(URLError::unknown, url, "curl could not be initialised");
    CURL* e = easy.get();

    curl_easy_setopt(e, CURLOPT_URL, url.absoluteString().c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // The device's own proxy settings are not environment variables; keep the shell's out of it.
    curl_easy_setopt(e, CURLOPT_PROXY, "");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(configuration_.maximumRedirects));
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(idleLimit.count()));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, millis(configuration_.timeoutIntervalForResource));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    if (headerList) curl_easy_setopt(e, CURLOPT_HTTPHEADER, headerList.get());

    const std::string method = request.httpMethod.empty() ? "GET" : request.httpMethod;
    const bool hasBody = !request.httpBody.empty() || method == "POST";
    if (method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (hasBody) {
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.httpBody.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.httpBody.data());
        // curl turns a POST into a GET on 301/302/303 only when the method is its own POST, not a custom one.
        if (method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method != "GET") {
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    // The multi interface lets this thread watch for idleness itself, to the millisecond: curl's own
    // low-speed limit counts whole seconds and only once a transfer has begun.
    CURLM* m = multi.get();
    if (curl_multi_add_handle(m, e) != CURLM_OK) fail(URLError::unknown, url, "curl refused the transfer");
    transfer.lastActivity = SteadyClock::now();
    bool idleTimedOut = false;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(m, &running) != CURLM_OK) break;
        if (running == 0) break;
        const auto now = SteadyClock::now();
        const auto deadline = transfer.lastActivity + idleLimit;
        if (now >= deadline) {
            idleTimedOut = true;
            break;
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        curl_multi_poll(m, nullptr, 0, static_cast<int>(std::min<long long>(wait, 1000)), nullptr);
    }

    CURLcode result = CURLE_OK;
    bool finished = false;
    int pending = 0;
    while (CURLMsg* msg = curl_multi_info_read(m, &pending)) {
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == e) {
            result = msg->data.result;
            finished = true;
        }
    }
    curl_multi_remove_handle(m, e);

    if (idleTimedOut && !finished) fail(URLError::timedOut, url);
    if (!finished) fail(URLError::unknown, url, "the transfer did not finish");
    if (result != CURLE_OK) {
        const std::string message = errorText[0] ? errorText : curl_easy_strerror(result);
        fail(codeFor(result, message), url, message);
    }

    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    if (status < 100) fail(URLError::badServerResponse, url);
    // The request's own text unless a redirect moved it: curl's copy is normalised.
    long redirects = 0;
    char* effective = nullptr;
    curl_easy_getinfo(e, CURLINFO_REDIRECT_COUNT, &redirects);
    curl_easy_getinfo(e, CURLINFO_EFFECTIVE_URL, &effective);
    std::optional<URL> finalURL = redirects > 0 && effective ? URL::parse(effective) : std::nullopt;
    auto response = std::make_shared<HTTPURLResponse>(finalURL.value_or(url), static_cast<int>(status),
                                                      std::move(transfer.headers));
    return {std::move(transfer.body), std::move(response)};
}

}  // namespace Foundation
