#include "devtools/forecast-service/ForecastService.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <simdjson.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utf8proc.h>
#include <zlib.h>

#include <atomic>
#include <cctype>
#include <csignal>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace ForecastService {

std::string defaultFixturesPath() {
    return BROOKWISE_FORECAST_FIXTURES;
}

namespace {

constexpr std::string_view kSearchPath = "/api/public/spots";
constexpr std::string_view kForecastPrefix = "/api/public/spot-forecast/";
// Enough workers that stalled or slow answers never hold up the others.
constexpr std::size_t kWorkers = 32;

struct Spot {
    std::string id;
    std::string foldedId;
    std::string foldedName;
    std::string listEntry;                // the spot as one entry of the search answer (JSON)
    std::optional<std::string> forecast;  // the forecast document (JSON)
    std::optional<Script> script;
};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A "+" stays a plus: the clients escape spaces as %20, never as "+".
std::string percentDecoded(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

std::string folded(std::string_view s) {
    utf8proc_uint8_t* mapped = nullptr;
    const auto options =
        static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD);
    const utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(s.data()),
                                            static_cast<utf8proc_ssize_t>(s.size()), &mapped, options);
    if (n >= 0) {
        std::string out(reinterpret_cast<char*>(mapped), static_cast<std::size_t>(n));
        std::free(mapped);
        return out;
    }
    std::string out(s);  // not UTF-8: fold ASCII only
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::optional<std::string> queryValue(std::string_view query, std::string_view key) {
    while (!query.empty()) {
        auto amp = query.find('&');
        std::string_view item = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        auto eq = item.find('=');
        if (percentDecoded(item.substr(0, eq)) != key) continue;
        return eq == std::string_view::npos ? std::string{} : percentDecoded(item.substr(eq + 1));
    }
    return std::nullopt;
}

Script scriptFrom(simdjson::dom::element e, const std::string& where) {
    Script s;
    simdjson::dom::object o;
    if (e.get_object().get(o)) throw std::runtime_error(where + ": script is not an object");
    for (auto [key, value] : o) {
        bool ok = true;
        if (key == "status") {
            int64_t status = 0;
            ok = !value.get_int64().get(status);
            s.status = static_cast<int>(status);
        } else if (key == "body") {
            std::string_view body;
            ok = !value.get_string().get(body);
            s.body = std::string(body);
        } else if (key == "contentType") {
            std::string_view type;
            ok = !value.get_string().get(type);
            s.contentType = std::string(type);
        } else if (key == "delaySeconds") {
            ok = !value.get_double().get(s.delaySeconds);
        } else if (key == "stall") {
            ok = !value.get_bool().get(s.stall);
        } else if (key == "reset") {
            ok = !value.get_bool().get(s.reset);
        } else if (key == "denseNumbers" || key == "padTo") {
            uint64_t count = 0;
            ok = !value.get_uint64().get(count);
            (key == "padTo" ? s.padTo : s.denseNumbers) = static_cast<std::size_t>(count);
        } else if (key == "contentEncoding") {
            std::string_view encoding;
            ok = !value.get_string().get(encoding) && (encoding == "gzip" || encoding.empty());
            s.contentEncoding = std::string(encoding);
        } else if (key == "dripSeconds") {
            ok = !value.get_double().get(s.dripSeconds);
        } else if (key == "dripHeaders") {
            ok = !value.get_bool().get(s.dripHeaders);
        } else if (key == "closeReusedConnection") {
            ok = !value.get_bool().get(s.closeReusedConnection);
        }
        if (!ok) throw std::runtime_error(where + ": bad script field \"" + std::string(key) + "\"");
    }
    return s;
}

std::vector<Spot> loadFixtures(const std::string& path) {
    simdjson::padded_string text;
    if (simdjson::padded_string::load(path).get(text))
        throw std::runtime_error("cannot read fixtures " + path);
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    simdjson::dom::array list;
    if (parser.parse(text).get(root) || root["spots"].get_array().get(list))
        throw std::runtime_error(path + ": expected an object with an array \"spots\"");

    std::vector<Spot> spots;
    for (simdjson::dom::element entry : list) {
        const std::string where = path + ": spot " + std::to_string(spots.size());
        Spot spot;
        std::string listEntry = "{";
        for (const char* key : {"id", "name", "country", "region"}) {
            simdjson::dom::element v;
            if (entry[key].get(v) || !v.is_string())
                throw std::runtime_error(where + ": needs a string " + key);
            if (listEntry.size() > 1) listEntry += ',';
            listEntry += '"' + std::string(key) + "\":" + simdjson::minify(v);
        }
        for (const char* key : {"lat", "lon"}) {
            simdjson::dom::element v;
            if (entry[key].get(v) || !v.is_number())
                throw std::runtime_error(where + ": needs a number " + key);
            listEntry += ",\"" + std::string(key) + "\":" + simdjson::minify(v);
        }
        spot.listEntry = listEntry + "}";
        spot.id = std::string(entry["id"].get_string().value_unsafe());
        spot.foldedId = folded(spot.id);
        spot.foldedName = folded(entry["name"].get_string().value_unsafe());
        simdjson::dom::element v;
        if (!entry["forecast"].get(v)) spot.forecast = simdjson::minify(v);
        if (!entry["script"].get(v)) spot.script = scriptFrom(v, where);
        spots.push_back(std::move(spot));
    }
    return spots;
}

// The descriptors of the connections that the service at `port` accepted (of one client's, when `peerPort` is
// given). The server library keeps its sockets to itself, so they are found by their ports.
std::vector<int> connectionSockets(int port, int peerPort = 0) {
    std::vector<int> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        int fd = -1;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (...) {
            continue;
        }
        sockaddr_in local{}, peer{};
        socklen_t localLength = sizeof local, peerLength = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
            local.sin_family != AF_INET || peer.sin_family != AF_INET)
            continue;
        if (ntohs(local.sin_port) != port || (peerPort != 0 && ntohs(peer.sin_port) != peerPort)) continue;
        found.push_back(fd);
    }
    return found;
}

// Takes a request's connection away from the server library: returns a descriptor of it that the caller now
// owns (-1 when it is gone) and leaves the library an unconnected stand-in under the old number, so that
// nothing the library writes afterwards reaches the client.
int takeConnection(const httplib::Request& req) {
    auto sockets = connectionSockets(req.local_port, req.remote_port);
    if (sockets.empty()) return -1;
    const int own = ::dup(sockets.front());
    const int stand = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (own < 0 || stand < 0) {
        if (own >= 0) ::close(own);
        ::shutdown(sockets.front(), SHUT_RDWR);
        return -1;
    }
    ::dup2(stand, sockets.front());
    ::close(stand);
    return own;
}

bool hostile(const Script& s) {
    return s.denseNumbers > 0 || s.padTo > 0 || !s.contentEncoding.empty() || s.dripSeconds > 0;
}

// The body of a hostile answer, in pieces: the text (with the dense numbers inside its object) and then the
// padding, made as it goes so that a body of a gigabyte never sits in memory.
void forEachPiece(const std::string& text, const Script& s, const std::function<void(std::string_view)>& take) {
    std::size_t sent = 0;
    auto emit = [&](std::string_view piece) {
        sent += piece.size();
        take(piece);
    };
    const auto close = text.rfind('}');
    if (s.denseNumbers > 0 && close != std::string::npos) {
        emit(std::string_view(text).substr(0, close));
        emit(text.find(':') < close ? ",\"n\":[0" : "\"n\":[0");
        std::string zeros;
        for (int i = 0; i < 1 << 15; ++i) zeros += ",0";
        for (std::size_t left = s.denseNumbers - 1; left > 0;) {
            const std::size_t n = std::min<std::size_t>(left, 1 << 15);
            emit(std::string_view(zeros).substr(0, 2 * n));
            left -= n;
        }
        emit("]");
        emit(std::string_view(text).substr(close));
    } else {
        emit(text);
    }
    const std::string spaces(1 << 16, ' ');
    while (sent < s.padTo) emit(std::string_view(spaces).substr(0, std::min(spaces.size(), s.padTo - sent)));
}

// The body gzip-compressed, handed on in pieces as they come out of the compressor.
void gzipped(const std::string& text, const Script& s, const std::function<void(std::string_view)>& take) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib refused to start");
    struct End {
        z_stream& z;
        ~End() { deflateEnd(&z); }  // also when the taker throws: the client went away
    } end{z};
    unsigned char buffer[1 << 16];
    auto pump = [&](std::string_view piece, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
        z.avail_in = static_cast<uInt>(piece.size());
        do {
            z.next_out = buffer;
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            if (z.avail_out < sizeof buffer)
                take(std::string_view(reinterpret_cast<char*>(buffer), sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
    };
    forEachPiece(text, s, [&](std::string_view piece) { pump(piece, Z_NO_FLUSH); });
    pump({}, Z_FINISH);
}

const char* reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 202:
            return "Accepted";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Answer";
    }
}

}  // namespace

struct Server::Impl {
    std::string fixturesPath;
    std::vector<Spot> spots;  // read-only while serving
    std::unique_ptr<httplib::Server> http;
    std::thread listener;
    std::atomic<bool> listenerDone{false};
    int port = 0;

    mutable std::mutex mutex;
    std::condition_variable released;
    bool stopping = false;
    std::map<std::string, Script> forecastScripts;
    std::optional<Script> searchScript;
    std::vector<RecordedRequest> recorded;
    std::map<int, int> requestsByPeer;  // requests per connection, by the client's port

    int requestsOn(int peerPort) {
        std::lock_guard lock(mutex);
        return requestsByPeer[peerPort];
    }

    void record(const httplib::Request& req) {
        RecordedRequest r;
        r.method = req.method;
        r.target = req.target;
        r.peerPort = req.remote_port;
        auto q = req.target.find('?');
        r.path = req.target.substr(0, q);
        if (q != std::string::npos) r.query = req.target.substr(q + 1);
        std::lock_guard lock(mutex);
        ++requestsByPeer[r.peerPort];
        recorded.push_back(std::move(r));
    }

    // Waits for `seconds`, or less when the service stops; false when it stops.
    bool pause(double seconds) {
        std::unique_lock lock(mutex);
        return !released.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return stopping; });
    }

    // Writes the answer past the library: its bytes go as the script says, then the connection closes cleanly.
    // A compressed body goes as it is made, without a length: the close ends it.
    void sendRaw(int fd, const Script& script, const std::string& text) {
        const bool gzip = script.contentEncoding == "gzip";
        std::size_t length = 0;
        if (!gzip) forEachPiece(text, script, [&](std::string_view piece) { length += piece.size(); });
        std::string head = "HTTP/1.1 " + std::to_string(script.status) + " " + reasonPhrase(script.status) +
                           "\r\nContent-Type: " + script.contentType + "\r\n" +
                           (gzip ? "Content-Encoding: gzip\r\n"
                                 : "Content-Length: " + std::to_string(length) + "\r\n") +
                           "Connection: close\r\n\r\n";
        bool open = true;
        auto write = [&](std::string_view bytes, bool drip) {
            if (!drip) {
                while (open && !bytes.empty()) {
                    const auto n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                    if (n <= 0) open = false;
                    if (n > 0) bytes.remove_prefix(static_cast<std::size_t>(n));
                }
                return;
            }
            for (char byte : bytes) {
                if (!open || !pause(script.dripSeconds) || ::send(fd, &byte, 1, MSG_NOSIGNAL) != 1) {
                    open = false;
                    return;
                }
            }
        };
        const bool drip = script.dripSeconds > 0;
        write(head, drip && script.dripHeaders);
        auto body = [&](std::string_view piece) {
            if (!open) throw std::runtime_error("the client went away");
            write(piece, drip);
        };
        try {
            if (gzip) {
                gzipped(text, script, body);
            } else {
                forEachPiece(text, script, body);
            }
        } catch (const std::runtime_error&) {
            // Nobody reads the rest.
        }
        ::shutdown(fd, SHUT_WR);
    }

    void answer(const httplib::Request& req, httplib::Response& res, const Script& script,
                const std::string& defaultBody) {
        if (script.closeReusedConnection && requestsOn(req.remote_port) > 1) {
            const int fd = takeConnection(req);
            ::shutdown(fd, SHUT_RDWR);
            ::close(fd);
            return;
        }
        std::unique_lock lock(mutex);
        if (script.delaySeconds > 0)
            released.wait_for(lock, std::chrono::duration<double>(script.delaySeconds),
                              [&] { return stopping; });
        if (script.stall) released.wait(lock, [&] { return stopping; });
        const bool drop = script.reset || stopping;
        lock.unlock();
        if (drop || hostile(script)) {
            const int fd = takeConnection(req);
            if (fd >= 0) {
                if (drop) {
                    // A TCP reset, before any byte of an answer: a zero linger makes the close send it.
                    linger hard{1, 0};
                    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                } else {
                    sendRaw(fd, script, script.body.value_or(defaultBody));
                }
                ::close(fd);
                return;
            }
        }
        res.status = script.status;
        // These answers end at their headers: a body sent after them would be read as the next answer on the
        // kept-alive connection.
        if (script.status == 204 || script.status == 304) return;
        res.set_content(script.body.value_or(defaultBody), script.contentType.c_str());
    }

    void search(const httplib::Request& req, httplib::Response& res) {
        auto q = req.target.find('?');
        std::optional<std::string> text = q == std::string::npos
                                              ? std::nullopt
                                              : queryValue(std::string_view(req.target).substr(q + 1), "q");
        const std::string wanted = folded(text.value_or(""));
        std::string body = "{\"spots\":[";
        bool first = true;
        for (const auto& spot : spots) {
            if (!wanted.empty() && spot.foldedId != wanted &&
                spot.foldedName.find(wanted) == std::string::npos)
                continue;
            if (!first) body += ',';
            body += spot.listEntry;
            first = false;
        }
        body += "]}";
        std::optional<Script> script;
        {
            std::lock_guard lock(mutex);
            script = searchScript;
        }
        answer(req, res, script.value_or(Script{}), body);
    }

    void forecast(const httplib::Request& req, httplib::Response& res) {
        const std::string path = percentDecoded(std::string_view(req.target).substr(0, req.target.find('?')));
        const std::string id = path.substr(std::min(path.size(), kForecastPrefix.size()));
        const Spot* spot = nullptr;
        for (const auto& s : spots)
            if (s.id == id) spot = &s;
        std::optional<Script> script;
        {
            std::lock_guard lock(mutex);
            if (auto it = forecastScripts.find(id); it != forecastScripts.end()) script = it->second;
        }
        if (!script && spot) script = spot->script;
        if (!script && !(spot && spot->forecast)) {
            script = Script{};
            script->status = 404;
        }
        const std::string fallback =
            spot && spot->forecast ? *spot->forecast : "{\"error\":\"unknown spot\"}";
        answer(req, res, script.value_or(Script{}), fallback);
    }
};

Server::Server(std::string fixturesPath) : impl_(std::make_unique<Impl>()) {
    impl_->fixturesPath = std::move(fixturesPath);
}

Server::~Server() {
    stop();
}

int Server::start(int port) {
    if (impl_->http) throw std::runtime_error("forecast service already started");
    impl_->spots = loadFixtures(impl_->fixturesPath);

    // The server library writes without MSG_NOSIGNAL: a client that gives up in the middle of an answer (a
    // body over its cap) must not end the process that hosts the service.
    std::signal(SIGPIPE, SIG_IGN);
    auto http = std::make_unique<httplib::Server>();
    http->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    // Idle kept-alive connections hold a worker until this runs out, and stop() waits for them.
    http->set_keep_alive_timeout(1);
    // Without it, the second answer on a reused connection waits for the client's delayed ACK (about 40 ms).
    http->set_tcp_nodelay(true);
    int listenFd = -1;
    // Without SO_REUSEPORT (the library's default sets it) a second service on a taken port fails to start.
    http->set_socket_options([&listenFd](socket_t fd) {
        int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listenFd = fd;
    });
    Impl* impl = impl_.get();
    http->set_pre_routing_handler([impl](const httplib::Request& req, httplib::Response&) {
        impl->record(req);
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http->Get(std::string(kSearchPath),
              [impl](const httplib::Request& req, httplib::Response& res) { impl->search(req, res); });
    // [\s\S] and not ".": a decoded id may hold a line break.
    http->Get(std::string(kForecastPrefix) + R"([\s\S]*)",
              [impl](const httplib::Request& req, httplib::Response& res) { impl->forecast(req, res); });

    const int bound =
        port == 0 ? http->bind_to_any_port("127.0.0.1") : (http->bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
    if (listenFd >= 0) ::listen(listenFd, SOMAXCONN);  // the library's backlog is short for bursts of clients

    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = false;
    }
    impl_->listenerDone = false;
    httplib::Server* server = http.get();
    impl_->http = std::move(http);
    impl_->listener = std::thread([server, impl] {
        server->listen_after_bind();
        impl->listenerDone = true;
    });
    // stop() is a no-op until the accept loop runs, so do not hand out the port before that.
    while (!server->is_running() && !impl_->listenerDone)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    impl_->port = bound;
    if (impl_->listenerDone) {
        stop();
        throw std::runtime_error("forecast service failed to start");
    }
    return bound;
}

void Server::stop() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->released.notify_all();
    if (impl_->http) {
        impl_->http->stop();
        // Kept-alive connections would hold their workers, and this join, for their keep-alive time: close
        // them cleanly instead.
        for (int fd : connectionSockets(impl_->port)) ::shutdown(fd, SHUT_RDWR);
    }
    if (impl_->listener.joinable()) impl_->listener.join();
    impl_->http.reset();
}

int Server::port() const {
    return impl_->port;
}

std::string Server::baseURL() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port);
}

void Server::scriptForecast(const std::string& spotId, Script script) {
    std::lock_guard lock(impl_->mutex);
    impl_->forecastScripts.insert_or_assign(spotId, std::move(script));
}

void Server::scriptSearch(Script script) {
    std::lock_guard lock(impl_->mutex);
    impl_->searchScript = std::move(script);
}

void Server::clearScripts() {
    std::lock_guard lock(impl_->mutex);
    impl_->forecastScripts.clear();
    impl_->searchScript.reset();
}

std::vector<RecordedRequest> Server::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->recorded;
}

void Server::clearRequests() {
    std::lock_guard lock(impl_->mutex);
    impl_->recorded.clear();
}

}  // namespace ForecastService
