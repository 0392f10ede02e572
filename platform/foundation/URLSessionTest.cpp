/*
 * Tests URLSession from the caller's side against two kinds of local server. LocalServer is an
 * httplib server with fixed routes for well-formed answers; RawServer is a bare socket that serves
 * one or two connections with scripted bytes, for answers a library would not produce. Each test
 * builds its servers and sessions on the stack, makes blocking data() calls, and checks bodies,
 * statuses, URLs or the URLError code that failureOf extracts. Destruction runs in reverse order,
 * so a session declared after its server goes first. The timing tests weigh short sleeps against
 * time-outs of under a second.
 */
#include "platform/foundation/URLSession.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/foundation/Error.h"

namespace Foundation {
namespace {

using namespace std::chrono_literals;

// Throws instead of dereferencing an empty parse result, so a malformed literal stops the test at
// once.
URL url(const std::string& text) {
    auto parsed = URL::parse(text);
    if (!parsed) throw std::runtime_error("not a URL: " + text);
    return *parsed;
}

// An HTTP server on 127.0.0.1 with the routes the tests need. It keeps connections alive; a test that needs it
// to stop at once closes its session first (declares the session after the server).
class LocalServer {
public:
    LocalServer() {
        // The server drops a kept-alive connection after one idle second, so requests that must
        // share a connection follow each other within that time.
        server_.set_keep_alive_timeout(1);
        server_.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello", "text/plain");
        });
        server_.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            // The path picks the status: /status/404 answers 404 with the body "status 404", and
            // the status test checks both.
            res.status = std::stoi(req.matches[1]);
            res.set_content("status " + std::string(req.matches[1]), "text/plain");
        });
        // /chain/N redirects N times before it answers.
        server_.Get(R"(/chain/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            // /chain/3 redirects to /chain/2, then /chain/1, then /chain/0, which answers
            // "arrived": three redirects in all.
            const int left = std::stoi(req.matches[1]);
            if (left == 0) return res.set_content("arrived", "text/plain");
            res.set_redirect("/chain/" + std::to_string(left - 1), 302);
        });
        server_.Post(R"(/moved/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            // The redirect status is taken from the path, so one route yields 301, 302, 303, 307
            // or 308 towards /method.
            res.set_redirect("/method", std::stoi(req.matches[1]));
        });
        auto method = [](const httplib::Request& req, httplib::Response& res) {
            // Method and body are joined by a space, so a GET that lost its body after a redirect
            // reads "GET ".
            res.set_content(req.method + " " + req.body, "text/plain");
        };
        server_.Get("/method", method);
        server_.Post("/method", method);
        server_.Get("/headers", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("X-Spot", "us-fl-keys");
            res.set_header("X-Twice", "first");
            // X-Twice goes out twice; the header test expects the later value to be the one the
            // response keeps.
            res.set_header("X-Twice", "second");
            res.set_header("X-Echo", req.get_header_value("x-client"));
            // This echoes the encodings the session itself offered, because the request in that
            // test sets no Accept-Encoding.
            res.set_header("X-Accept-Encoding", req.get_header_value("Accept-Encoding"));
            res.set_content(std::string(2000, 'z'), "text/plain");  // long enough to be worth compressing
        });
        server_.Get(R"(/echo/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("echo " + std::string(req.matches[1]), "text/plain");
        });
        // The client's port: requests over one connection see the same one.
        server_.Get("/peer", [](const httplib::Request& req, httplib::Response& res) {
            // Equal ports on two answers mean both requests came over the same TCP connection.
            res.set_content(std::to_string(req.remote_port), "text/plain");
        });
        // /bytes/N: N bytes; text, so the server compresses them for a client that asks.
        server_.Get(R"(/bytes/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.matches[1]), 'z'), "text/plain");
        });
        // The port is picked on loopback and then served from a thread. The wait for is_running
        // means the constructor returns only once the server takes requests.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(1ms);
    }
    ~LocalServer() {
        server_.stop();
        thread_.join();
    }
    URL at(const std::string& path) const { return url("http://127.0.0.1:" + std::to_string(port_) + path); }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

// A bare TCP server that takes one connection, reads the request and then behaves as told (and, when given a
// second behaviour, then does the same with a second connection): for answers no HTTP server library would give
// (resets, lies, silence, a kept-alive connection closed as it is reused).
class RawServer {
public:
    // Port 0 lets the kernel choose a free port, which getsockname reads back. The thread serves
    // `behaviour`, then `next`, each on a connection of its own. An empty `next` ends it after one
    // connection, and an accept that fails ends it at once. readRequest's result is ignored, so a
    // behaviour runs even when the client closed early. RawServer::close follows each behaviour.
    explicit RawServer(std::function<void(int fd)> behaviour, std::function<void(int fd)> next = {}) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 4);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this, behaviour = std::move(behaviour), next = std::move(next)] {
            for (const auto* serve : {&behaviour, &next}) {
                if (!*serve) return;
                const int fd = ::accept(listener_, nullptr, nullptr);
                if (fd < 0) return;
                readRequest(fd);
                (*serve)(fd);
                ::close(fd);
            }
        });
    }
    ~RawServer() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    URL at(const std::string& path) const { return url("http://127.0.0.1:" + std::to_string(port_) + path); }

    // Reads up to the end of a request's header; false when the client closed first.
    static bool readRequest(int fd) {
        std::string request;
        char buffer[4096];
        // Only the header is awaited; any body bytes are left unread or arrive in the same recv.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const auto n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }
    static void send(int fd, const std::string& bytes) {
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    // Waits until the client gives up and closes, or for at most `limit`.
    static void waitForClose(int fd, std::chrono::milliseconds limit = 30s) {
        pollfd p{fd, POLLIN, 0};
        char byte;
        // Bytes the client sends are discarded and the wait begins again. The loop ends when recv
        // sees the close (0) or an error, or when poll finds nothing for `limit`.
        while (::poll(&p, 1, static_cast<int>(limit.count())) > 0 && ::recv(fd, &byte, 1, 0) > 0) {
        }
    }

private:
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// A request that succeeds yields URLError::unknown, which no expectation here uses, so an
// unexpected success fails the check. Exceptions other than URLError propagate.
URLError::Code failureOf(URLSession& session, const URLRequest& request) {
    try {
        session.data(request);
    } catch (const URLError& e) {
        return e.urlErrorCode();
    }
    return URLError::unknown;
}

int statusOf(const std::shared_ptr<URLResponse>& response) {
    auto http = std::dynamic_pointer_cast<HTTPURLResponse>(response);
    // -1 marks a response that is not HTTP, such as one for a file URL.
    return http ? http->statusCode() : -1;
}

TEST(URLSessionTest, EveryHTTPStatusIsAResponse) {
    LocalServer server;
    URLSession session;
    // 404 and 500 come back through data() without a throw.
    for (int status : {200, 202, 404, 500}) {
        SCOPED_TRACE(status);
        auto [body, response] = session.data(server.at("/status/" + std::to_string(status)));
        EXPECT_EQ(statusOf(response), status);
        EXPECT_EQ(body, "status " + std::to_string(status));
    }
    auto [body, response] = session.data(server.at("/ok"));
    EXPECT_EQ(body, "hello");
    EXPECT_EQ(response->url(), server.at("/ok"));
}

TEST(URLSessionTest, FollowsRedirectsUpToTwenty) {
    LocalServer server;
    URLSession session;
    // Twenty redirects is exactly the default maximumRedirects, so /chain/20 arrives. The response
    // carries the final URL, and /chain/21 is one too many.
    auto [body, response] = session.data(server.at("/chain/20"));
    EXPECT_EQ(body, "arrived");
    EXPECT_EQ(response->url(), server.at("/chain/0"));
    EXPECT_EQ(failureOf(session, URLRequest(server.at("/chain/21"))), URLError::httpTooManyRedirects);

    // A POST becomes a bodiless GET after 301, 302 and 303, and stays a POST after 307 and 308.
    for (auto [status, expected] : std::vector<std::pair<int, std::string>>{
             {301, "GET "}, {302, "GET "}, {303, "GET "}, {307, "POST catch"}, {308, "POST catch"}}) {
        SCOPED_TRACE(status);
        URLRequest request(server.at("/moved/" + std::to_string(status)));
        request.httpMethod = "POST";
        request.httpBody = "catch";
        EXPECT_EQ(session.data(request).first, expected);
    }
}

TEST(URLSessionTest, HeadersIgnoreCaseAndBodiesAreDecoded) {
    LocalServer server;
    URLSession session;
    URLRequest request(server.at("/headers"));
    // The field is set as "X-Client" and the server looks up "x-client"; the echo proves that the
    // name crossed the wire and matched without regard to case.
    request.allHTTPHeaderFields["X-Client"] = "widget";
    auto [body, response] = session.data(request);
    auto http = std::dynamic_pointer_cast<HTTPURLResponse>(response);
    ASSERT_TRUE(http);
    EXPECT_EQ(http->valueForHTTPHeaderField("x-spot"), "us-fl-keys");
    EXPECT_EQ(http->valueForHTTPHeaderField("X-SPOT"), "us-fl-keys");
    EXPECT_EQ(http->valueForHTTPHeaderField("x-twice"), "second");
    EXPECT_EQ(http->valueForHTTPHeaderField("X-Echo"), "widget");
    EXPECT_EQ(http->valueForHTTPHeaderField("X-Missing"), std::nullopt);
    EXPECT_EQ(http->valueForHTTPHeaderField("X-Accept-Encoding"), "gzip, deflate, br");
    // The body still equals the 2000 plain bytes, so decoding happened before data() returned.
    EXPECT_TRUE(http->valueForHTTPHeaderField("Content-Encoding").has_value());  // the server compressed it
    EXPECT_EQ(body, std::string(2000, 'z'));
}

TEST(URLSessionTest, ABodyPastTheCapFailsWhereverItsBytesComeFrom) {
    LocalServer server;
    URLSessionConfiguration capped;
    capped.maximumResponseBodyLength = 100'000;
    URLSession session(capped);

    // At the cap: one buffer, sized from Content-Length, with the spare capacity readers rely on.
    URLRequest plain(server.at("/bytes/100000"));
    // With identity the server sends plain bytes with a Content-Length. 100000 is exactly the cap,
    // which is allowed.
    plain.allHTTPHeaderFields["Accept-Encoding"] = "identity";
    auto [body, response] = session.data(plain);
    EXPECT_EQ(body.size(), 100'000u);
    // The capacity must lie between size + 64 and size + 128: the spare bytes are there, without a
    // second body-sized allocation.
    EXPECT_GE(body.capacity(), body.size() + kBodySpareCapacity);
    EXPECT_LE(body.capacity(), body.size() + 2 * kBodySpareCapacity);

    // One byte more, as sent or once decoded from a few hundred compressed bytes.
    EXPECT_EQ(failureOf(session, URLRequest(server.at("/bytes/100001"))), URLError::dataLengthExceedsMaximum);
    // Five million repeated bytes compress to a small transfer, so this fails only because the cap
    // counts decoded bytes.
    EXPECT_EQ(failureOf(session, URLRequest(server.at("/bytes/5000000"))), URLError::dataLengthExceedsMaximum);
    RawServer chunked([](int fd) {
        RawServer::send(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
        // The chunk size 10000 is hex, 65536 bytes. Four chunks make 262144 bytes with no
        // Content-Length, so the cap must be enforced while chunks arrive.
        const std::string chunk = "10000\r\n" + std::string(0x10000, 'c') + "\r\n";
        for (int i = 0; i < 4; ++i) RawServer::send(fd, chunk);
        RawServer::send(fd, "0\r\n\r\n");
    });
    EXPECT_EQ(failureOf(session, URLRequest(chunked.at("/"))), URLError::dataLengthExceedsMaximum);

    // The process id in the name keeps concurrent test runs from sharing the file. The cap covers
    // file URLs too.
    const auto path = std::filesystem::temp_directory_path() / ("capped " + std::to_string(::getpid()));
    std::ofstream(path, std::ios::binary) << std::string(100'001, 'f');
    EXPECT_EQ(failureOf(session, URLRequest(URL::fileURLWithPath(path.string()))),
              URLError::dataLengthExceedsMaximum);
    std::filesystem::remove(path);

    // Nothing else changed for the session: its next answer comes as usual, over the connection it keeps.
    EXPECT_EQ(session.data(server.at("/ok")).first, "hello");
}

TEST(URLSessionTest, RequestsOfOneSessionShareAKeptAliveConnection) {
    LocalServer server;
    URLSession session;
    const std::string first = session.data(server.at("/peer")).first;
    // Equal client ports across three requests show the connection was reused.
    EXPECT_EQ(session.data(server.at("/peer")).first, first);
    EXPECT_EQ(session.data(server.at("/peer")).first, first);
    URLSession other;
    // A second session keeps its own pool, so its connection comes from another port.
    EXPECT_NE(other.data(server.at("/peer")).first, first);
}

TEST(URLSessionTest, AReusedConnectionTheServerClosedIsRetriedOnAFreshOne) {
    // Answers the first request and keeps the connection, then closes it when the next request comes on it, as
    // a server does whose keep-alive time ran out just then: cleanly, or with a reset. A second connection is
    // answered.
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "clean close");
        std::atomic<bool> freshConnection{false};
        RawServer server(
            [reset](int kept) {
                // Content-Length lets the session read "first" completely and pool the connection
                // as kept-alive.
                RawServer::send(kept, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nfirst");
                // Waits for the second request on the same connection, then closes it before any
                // answer.
                RawServer::readRequest(kept);
                linger hard{1, 0};
                // With zero linger, the close that follows the behaviour sends a reset. In the
                // clean case, SHUT_RDWR sends an orderly FIN at once.
                if (reset) ::setsockopt(kept, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                ::shutdown(kept, reset ? SHUT_RD : SHUT_RDWR);
            },
            [&](int fresh) {
                // Only a second, new connection reaches this. "Connection: close" keeps the
                // session from pooling it.
                freshConnection = true;
                RawServer::send(fresh, "HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nsecond");
            });
        URLSession session;
        EXPECT_EQ(session.data(server.at("/")).first, "first");
        EXPECT_EQ(session.data(server.at("/")).first, "second");
        EXPECT_TRUE(freshConnection);
    }
}

TEST(URLSessionTest, TransportFailuresBecomeURLErrors) {
    int closedPort = 0;
    {
        // The socket is bound to a kernel-chosen port and closed without listen(), so a connect to
        // that port normally meets no listener and is refused.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        closedPort = ntohs(address.sin_port);
        ::close(fd);
    }
    // A label longer than 63 bytes cannot go into a DNS query, so the lookup fails without asking any server.
    const std::string unresolvable = "http://" + std::string(64, 'a') + ".invalid/";
    struct Case {
        const char* name;
        URL target;
        URLError::Code code;
    };
    const std::vector<Case> cases = {
        {"refused", url("http://127.0.0.1:" + std::to_string(closedPort) + "/"),
         URLError::cannotConnectToHost},
        {"no such host", url(unresolvable), URLError::cannotFindHost},
        {"foreign scheme", url("gopher://127.0.0.1/x"), URLError::unsupportedURL},
        {"relative", url("spots/us-fl-keys"), URLError::unsupportedURL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A foreign scheme and a relative URL both end in unsupportedURL.
        EXPECT_EQ(failureOf(URLSession::shared(), URLRequest(c.target)), c.code);
    }

    struct RawCase {
        const char* name;
        std::function<void(int)> behaviour;
        URLError::Code code;
    };
    const std::vector<RawCase> rawCases = {
        {"reset",
         [](int fd) {
             // Zero linger makes RawServer's close send a reset right after the request is read,
             // before any answer.
             linger hard{1, 0};
             ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
         },
         URLError::networkConnectionLost},
        {"body cut short",
         [](int fd) { RawServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789"); },
         URLError::networkConnectionLost},
        {"empty reply", [](int) {}, URLError::badServerResponse},
        {"not HTTP", [](int fd) { RawServer::send(fd, "SSH-2.0-server\r\n\r\n"); },
         URLError::badServerResponse},
        {"silent", [](int fd) { RawServer::waitForClose(fd); }, URLError::timedOut},
        {"silent after the headers",
         [](int fd) {
             RawServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n012");
             RawServer::waitForClose(fd);
         },
         URLError::timedOut},
    };
    for (const auto& c : rawCases) {
        SCOPED_TRACE(c.name);
        RawServer server(c.behaviour);
        // The request's own 0.5 s bounds the silent cases. The server's wait then ends when the
        // session closes.
        EXPECT_EQ(failureOf(URLSession::shared(), URLRequest(server.at("/"), 0.5)), c.code);
    }
}

TEST(URLSessionTest, TimeOutCountsIdleTimeAndTheRequestsOwnIntervalWins) {
    // Thirty bytes a twentieth of a second apart: longer in all than the time-out, never idle for that long.
    RawServer trickle([](int fd) {
        // 30 bytes at 50 ms intervals take about 1.5 s, above the 1.0 s time-out, yet no gap comes
        // near it.
        RawServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 30\r\n\r\n");
        for (int i = 0; i < 30; ++i) {
            std::this_thread::sleep_for(50ms);
            RawServer::send(fd, "x");
        }
    });
    EXPECT_EQ(URLSession::shared().data(URLRequest(trickle.at("/"), 1.0)).first, std::string(30, 'x'));

    // Header bytes count as well, also inside a line: the status line and the fields come a byte at a time.
    RawServer dripping([](int fd) {
        // The 40 bytes take about 0.8 s at 20 ms each, twice the 0.4 s time-out; each byte
        // restarts the idle clock, even mid-line.
        for (char byte : std::string("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")) {
            std::this_thread::sleep_for(20ms);
            RawServer::send(fd, std::string(1, byte));
        }
    });
    EXPECT_EQ(URLSession::shared().data(URLRequest(dripping.at("/"), 0.4)).first, "ok");

    // Never idle, but longer than the whole request may take: the resource time-out ends it.
    RawServer endless([](int fd) {
        RawServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
        // 1000 bytes at 20 ms would take 20 s. The loop stops as soon as a send fails after the
        // client has closed.
        for (int i = 0; i < 1000 && ::send(fd, "x", 1, MSG_NOSIGNAL) == 1; ++i) std::this_thread::sleep_for(20ms);
    });
    URLSessionConfiguration bounded;
    bounded.timeoutIntervalForRequest = 0.4;
    // The idle limit of 0.4 s is never reached; the 0.6 s limit for the whole request ends it.
    bounded.timeoutIntervalForResource = 0.6;
    URLSession boundedSession(bounded);
    EXPECT_EQ(failureOf(boundedSession, URLRequest(endless.at("/"))), URLError::timedOut);

    auto slowAnswer = [](int fd) {
        // The wait ends when the client closes, or after one second; the answer goes out only
        // then.
        RawServer::waitForClose(fd, 1000ms);
        RawServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nlate");
    };
    URLSessionConfiguration impatient;
    impatient.timeoutIntervalForRequest = 0.2;
    URLSession session(impatient);
    {
        RawServer server(slowAnswer);
        // The session's 0.2 s idle limit passes during the server's silence, which ends in
        // timedOut.
        EXPECT_EQ(failureOf(session, URLRequest(server.at("/"))), URLError::timedOut);
    }
    {
        RawServer server(slowAnswer);
        // The explicit 30 s overrides the session's 0.2 s, so "late" arrives after the second of
        // silence.
        EXPECT_EQ(session.data(URLRequest(server.at("/")).withTimeoutInterval(30)).first, "late");
    }
}

TEST(URLSessionTest, FileURLsGiveTheFileWithoutHTTP) {
    const auto path = std::filesystem::temp_directory_path() / ("url session " + std::to_string(::getpid()));
    // The explicit length keeps the embedded NUL and the trailing 0xff byte, so the body must be
    // copied byte for byte.
    const std::string bytes("spot\0forecast\xff", 14);
    std::ofstream(path, std::ios::binary) << bytes;
    auto [body, response] = URLSession::shared().data(URL::fileURLWithPath(path.string()));
    std::filesystem::remove(path);
    EXPECT_EQ(body, bytes);
    ASSERT_TRUE(response);
    // A file answer is a plain URLResponse, not an HTTPURLResponse.
    EXPECT_FALSE(std::dynamic_pointer_cast<HTTPURLResponse>(response));
    // The file was removed above, so the same URL now fails with fileDoesNotExist.
    EXPECT_EQ(failureOf(URLSession::shared(), URLRequest(URL::fileURLWithPath(path.string()))),
              URLError::fileDoesNotExist);
}

TEST(URLSessionTest, SharedSessionServesManyThreadsAtOnce) {
    LocalServer server;
    std::atomic<int> right{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        // Sixteen threads make eight requests each on the shared session. t * 100 + i gives every
        // request its own number, so a body handed to the wrong caller fails the match.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 8; ++i) {
                const std::string n = std::to_string(t * 100 + i);
                try {
                    // Catching Error makes a failed request count as a miss. Otherwise the
                    // exception would escape the thread and terminate the process.
                    if (URLSession::shared().data(server.at("/echo/" + n)).first == "echo " + n) ++right;
                } catch (const Error&) {
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(right, 16 * 8);
}

}  // namespace
}  // namespace Foundation
