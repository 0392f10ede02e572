#include "platform/foundation/URLSession.h"

#include <curl/curl.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <string_view>
#include <vector>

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

// State of one request, touched only by the thread that runs it (curl calls back on that thread).
struct Transfer {
    std::string body;
    HTTPHeaders headers;
    std::optional<std::size_t> limit;
    bool overLimit = false;
    SteadyClock::time_point lastActivity = SteadyClock::now();
    curl_off_t uploaded = 0;
};

// Moves the body into a buffer of exactly `capacity` bytes: std::string::reserve may round a growth up to twice
// the old capacity, which would take a capped body past its cap.
void growBody(std::string& body, std::size_t capacity) {
    std::string larger;
    larger.reserve(capacity);
    larger.append(body);
    body.swap(larger);
}

std::size_t declaredLength(const HTTPHeaders& headers) {
    auto it = headers.find("Content-Length");
    if (it == headers.end()) return 0;
    std::size_t length = 0;
    for (char c : it->second) {
        if (c < '0' || c > '9' || length > std::numeric_limits<std::size_t>::max() / 10 - 1) return 0;
        length = length * 10 + static_cast<std::size_t>(c - '0');
    }
    return length;
}

// The callbacks never throw into curl: a failure to store bytes becomes a short count, which curl reports as
// a write error.
size_t onBody(char* data, size_t size, size_t count, void* user) noexcept {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    const std::size_t needed = t->body.size() + n;
    if (t->limit && needed > *t->limit) {
        t->overLimit = true;
        return 0;
    }
    try {
        if (needed + kBodySpareCapacity > t->body.capacity()) {
            // One buffer for the whole body: sized from Content-Length when the answer gives it (the wire size
            // of a compressed answer is a start), doubled otherwise, never past the cap.
            std::size_t target = std::max(needed, 2 * t->body.size());
            if (t->body.empty()) target = std::max(target, declaredLength(t->headers));
            if (t->limit) target = std::min(target, *t->limit);
            growBody(t->body, target + kBodySpareCapacity);
        }
        t->body.append(data, n);
    } catch (...) {
        return 0;
    }
    return n;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) noexcept {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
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

// Bytes received re-arm the idle timer where the session sees its sockets become readable; bytes sent do here.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) noexcept {
    auto* t = static_cast<Transfer*>(user);
    if (ulnow != t->uploaded) {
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

std::pair<std::string, std::shared_ptr<URLResponse>> loadFile(const URL& url,
                                                              std::optional<std::size_t> limit) {
    const std::string path = url.path();
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) fail(URLError::fileDoesNotExist, url);
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) fail(URLError::fileDoesNotExist, url);
    if (limit && size > *limit) fail(URLError::dataLengthExceedsMaximum, url);
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(URLError::fileDoesNotExist, url);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(size) + kBodySpareCapacity);
    bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) fail(URLError::fileDoesNotExist, url);
    if (limit && bytes.size() > *limit) fail(URLError::dataLengthExceedsMaximum, url);  // it grew meanwhile
    if (bytes.capacity() - bytes.size() < kBodySpareCapacity) growBody(bytes, bytes.size() + kBodySpareCapacity);
    return {std::move(bytes), std::make_shared<URLResponse>(url)};
}

long millis(double seconds) {
    if (!(seconds > 0)) return 0;
    const double ms = std::ceil(seconds * 1000.0);
    if (ms >= static_cast<double>(std::numeric_limits<long>::max())) return std::numeric_limits<long>::max();
    return static_cast<long>(ms);
}

SteadyClock::time_point after(SteadyClock::time_point start, double seconds) {
    // Seven days is the default; anything longer than a century is as good as never.
    const double bounded = std::min(std::max(seconds, 0.0), 100.0 * 365 * 86400);
    return start + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(bounded));
}

struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// The encodings that this libcurl can decode, as the platform asks for them.
const std::string& acceptedEncodings() {
    static const std::string encodings = [] {
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        std::string list;
        if (info->features & CURL_VERSION_LIBZ) list = "gzip, deflate";
        if (info->features & CURL_VERSION_BROTLI) list += list.empty() ? "br" : ", br";
        return list;
    }();
    return encodings;
}

// One easy handle in a multi handle of its own, whose connection cache keeps the kept-alive connections. A
// request takes a slot for its whole run; slots go back to the session afterwards, so that the session's next
// request goes over the same connection.
struct ConnectionSlot {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    bool added = false;
    std::map<curl_socket_t, int> sockets;  // what curl waits for on each of its sockets
    std::optional<SteadyClock::time_point> timer;

    ConnectionSlot() : multi(curl_multi_init()), easy(curl_easy_init()) {
        if (!multi) return;
        curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, onSocket);
        curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, onTimer);
        curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
    }
    ~ConnectionSlot() {
        if (added) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
    }
    ConnectionSlot(const ConnectionSlot&) = delete;
    ConnectionSlot& operator=(const ConnectionSlot&) = delete;

    static int onSocket(CURL*, curl_socket_t socket, int what, void* user, void*) noexcept {
        auto* slot = static_cast<ConnectionSlot*>(user);
        try {
            if (what == CURL_POLL_REMOVE) {
                slot->sockets.erase(socket);
            } else {
                slot->sockets[socket] = what;
            }
        } catch (...) {
            return -1;
        }
        return 0;
    }
    static int onTimer(CURLM*, long ms, void* user) noexcept {
        auto* slot = static_cast<ConnectionSlot*>(user);
        if (ms < 0) {
            slot->timer.reset();
        } else {
            slot->timer = SteadyClock::now() + std::chrono::milliseconds(ms);
        }
        return 0;
    }
};

struct Attempt {
    CURLcode result = CURLE_OK;
    bool finished = false;
    bool idleTimedOut = false;
    bool resourceTimedOut = false;
};

// Runs one transfer of the slot's easy handle to its end or to a time-out. The sockets are polled here rather
// than inside curl, so that any byte that arrives, also one inside a header line, re-arms the idle timer.
Attempt runTransfer(ConnectionSlot& slot, Transfer& transfer, SteadyClock::duration idleLimit,
                    SteadyClock::time_point deadline) {
    Attempt attempt;
    CURLM* m = slot.multi;
    transfer.lastActivity = SteadyClock::now();
    if (curl_multi_add_handle(m, slot.easy) != CURLM_OK) return attempt;
    slot.added = true;
    int running = 1;
    std::vector<pollfd> polled;
    for (;;) {
        int pending = 0;
        while (CURLMsg* msg = curl_multi_info_read(m, &pending)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == slot.easy) {
                attempt.result = msg->data.result;
                attempt.finished = true;
            }
        }
        if (attempt.finished || running == 0) return attempt;

        auto now = SteadyClock::now();
        if (now >= deadline) {
            attempt.resourceTimedOut = true;
            return attempt;
        }
        if (now >= transfer.lastActivity + idleLimit) {
            attempt.idleTimedOut = true;
            return attempt;
        }
        auto wake = std::min(deadline, transfer.lastActivity + idleLimit);
        if (slot.timer) wake = std::min(wake, *slot.timer);
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - now).count();

        polled.clear();
        for (const auto& [socket, what] : slot.sockets) {
            short events = 0;
            if (what == CURL_POLL_IN || what == CURL_POLL_INOUT) events |= POLLIN;
            if (what == CURL_POLL_OUT || what == CURL_POLL_INOUT) events |= POLLOUT;
            polled.push_back(pollfd{socket, events, 0});
        }
        const int ready = ::poll(polled.data(), polled.size(), static_cast<int>(std::clamp<long long>(wait, 0, 1000)));
        if (ready < 0 && errno != EINTR) return attempt;
        for (const auto& p : polled) {
            if (p.revents == 0) continue;
            int flags = 0;
            if (p.revents & (POLLIN | POLLHUP)) flags |= CURL_CSELECT_IN;
            if (p.revents & POLLOUT) flags |= CURL_CSELECT_OUT;
            if (p.revents & (POLLERR | POLLNVAL)) flags |= CURL_CSELECT_ERR;
            curl_multi_socket_action(m, p.fd, flags, &running);
            if (p.revents & (POLLIN | POLLHUP | POLLERR)) transfer.lastActivity = SteadyClock::now();
        }
        if (slot.timer && SteadyClock::now() >= *slot.timer) {
            slot.timer.reset();
            curl_multi_socket_action(m, CURL_SOCKET_TIMEOUT, 0, &running);
        }
    }
}

}  // namespace

// The session's idle connection slots.
struct URLSession::Connections {
    using Slot = ConnectionSlot;

    // Hands a slot back to the session when the request is done with it.
    class Lease {
    public:
        Lease(Connections& owner, std::unique_ptr<Slot> slot) : owner_(owner), slot_(std::move(slot)) {}
        ~Lease() {
            if (slot_->added) {
                curl_multi_remove_handle(slot_->multi, slot_->easy);
                slot_->added = false;
            }
            curl_easy_reset(slot_->easy);  // drops the pointers into the finished request's stack frame
            owner_.giveBack(std::move(slot_));
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Slot& operator*() const { return *slot_; }
        Slot* operator->() const { return slot_.get(); }

    private:
        Connections& owner_;
        std::unique_ptr<Slot> slot_;
    };

    explicit Connections(std::size_t keep) : keep_(keep) {}

    std::unique_ptr<Slot> take() {
        {
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                auto slot = std::move(idle_.back());
                idle_.pop_back();
                return slot;
            }
        }
        return std::make_unique<Slot>();
    }

    void giveBack(std::unique_ptr<Slot> slot) {
        std::unique_lock lock(mutex_);
        if (idle_.size() < keep_) idle_.push_back(std::move(slot));
        lock.unlock();
        // A slot beyond what the session keeps closes its connections here, outside the lock.
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<Slot>> idle_;
    std::size_t keep_;
};

URLSession::URLSession(URLSessionConfiguration configuration)
    : configuration_(configuration),
      connections_(std::make_unique<Connections>(
          static_cast<std::size_t>(std::max(1, configuration.httpMaximumConnectionsPerHost)))) {
    initCurlOnce();
}

URLSession::~URLSession() = default;

URLSession& URLSession::shared() {
    // Requests on several threads at once each take a connection slot of their own. Never destroyed: a thread
    // may still be in a request when the process exits.
    static URLSession* session = new URLSession();
    return *session;
}

std::pair<std::string, std::shared_ptr<URLResponse>> URLSession::data(const URLRequest& request) {
    const URL& url = request.url;
    const std::string scheme = lowercased(url.scheme().value_or(""));
    if (scheme == "file") return loadFile(url, configuration_.maximumResponseBodyLength);
    if (scheme != "http" && scheme != "https") fail(URLError::unsupportedURL, url);

    const auto start = SteadyClock::now();
    double idle = request.timeoutIntervalIsExplicit && request.timeoutInterval > 0
                      ? request.timeoutInterval
                      : configuration_.timeoutIntervalForRequest;
    if (!(idle > 0)) idle = 60;
    const auto idleLimit = std::chrono::milliseconds(std::max(1L, millis(idle)));
    const double resource = configuration_.timeoutIntervalForResource > 0 ? configuration_.timeoutIntervalForResource
                                                                          : 604800;
    const auto deadline = after(start, resource);

    std::unique_ptr<curl_slist, ListDeleter> headerList;
    for (const auto& [name, value] : request.allHTTPHeaderFields) {
        // "Name;" is curl's way to send a field with an empty value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        curl_slist* head = curl_slist_append(headerList.get(), line.c_str());
        if (!head) fail(URLError::unknown, url, "out of memory");
        if (!headerList) headerList.reset(head);
    }
    const std::string method = request.httpMethod.empty() ? "GET" : request.httpMethod;
    const std::string target = url.absoluteString();

    // Declared after the buffers above, so curl is done with them before they go.
    Connections::Lease slot(*connections_, connections_->take());
    if (!slot->multi || !slot->easy) fail(URLError::unknown, url, "curl could not be initialised");
    CURL* e = slot->easy;

    Transfer transfer;
    transfer.limit = configuration_.maximumResponseBodyLength;
    char errorText[CURL_ERROR_SIZE] = {};

    curl_easy_reset(e);  // the connections and the DNS cache stay
    curl_easy_setopt(e, CURLOPT_URL, target.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // The device's own proxy settings are not environment variables; keep the shell's out of it.
    curl_easy_setopt(e, CURLOPT_PROXY, "");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(configuration_.maximumRedirects));
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, acceptedEncodings().c_str());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(idleLimit.count()));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    if (headerList) curl_easy_setopt(e, CURLOPT_HTTPHEADER, headerList.get());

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

    const Attempt attempt = runTransfer(*slot, transfer, idleLimit, deadline);
    curl_multi_remove_handle(slot->multi, e);
    slot->added = false;

    if (transfer.overLimit) fail(URLError::dataLengthExceedsMaximum, url);
    if (attempt.idleTimedOut || attempt.resourceTimedOut) fail(URLError::timedOut, url);
    if (!attempt.finished) fail(URLError::unknown, url, "the transfer did not finish");
    if (attempt.result != CURLE_OK) {
        const std::string message = errorText[0] ? errorText : curl_easy_strerror(attempt.result);
        fail(codeFor(attempt.result, message), url, message);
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
    if (transfer.body.capacity() - transfer.body.size() < kBodySpareCapacity)
        growBody(transfer.body, transfer.body.size() + kBodySpareCapacity);
    return {std::move(transfer.body), std::move(response)};
}

}  // namespace Foundation
