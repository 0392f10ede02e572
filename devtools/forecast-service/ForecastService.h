#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A forecast service on 127.0.0.1 for tests and the demo: the spot search and the spot forecast, answered
// from a fixture file, with per-spot scripts for warming, failing, slow, silent, broken and hostile answers.
// Connections are kept alive; stop() closes them cleanly.
namespace ForecastService {

// How the service answers one spot's forecast (or the spot search).
struct Script {
    int status = 200;
    // Raw body; nullopt gives the fixture's forecast document (forecast) or the search result (search).
    std::optional<std::string> body = std::nullopt;
    // With a charset parameter the server library leaves the body uncompressed: the answers are a few hundred
    // bytes, where compressing costs the client more time than it saves.
    std::string contentType = "application/json; charset=utf-8";
    double delaySeconds = 0;  // wait before answering
    bool stall = false;       // accept, read the request, then send nothing until stop()
    bool reset = false;       // close the connection without an answer

    // Hostile answers, for the clients' bounds. Any of the first four sends the answer as raw bytes with its
    // Content-Length, then closes the connection cleanly.
    std::size_t denseNumbers = 0;  // the body object gains a member "n": an array of this many zeros
    std::size_t padTo = 0;         // white space after the body up to this many bytes, made as it is sent
    std::string contentEncoding = ""; // "gzip": the body goes compressed, with that Content-Encoding, asked or not
    double dripSeconds = 0;        // the answer goes one byte at a time, this far apart, ...
    bool dripHeaders = false;      // ... from its first header byte on; otherwise the headers go at once
    // A request that comes on a connection that already carried an answer: close the connection cleanly
    // without answering, as a server does whose keep-alive time ran out as the request arrived.
    bool closeReusedConnection = false;
};

// path and query as sent, still percent-encoded; target is the whole request target. peerPort is the client's
// port: requests that came over one connection share it.
struct RecordedRequest {
    std::string method, path, query, target;
    int peerPort = 0;
};

std::string defaultFixturesPath();  // fixtures/spots.json in the source tree

class Server {
public:
    explicit Server(std::string fixturesPath = defaultFixturesPath());
    ~Server();  // stops
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds 127.0.0.1 (port 0: any free port), loads the fixtures and serves on a thread of its own; returns
    // the port. Throws std::runtime_error when the fixtures cannot be read or the port cannot be bound.
    int start(int port = 0);
    void stop();  // also releases stalled answers at once
    int port() const;
    std::string baseURL() const;  // "http://127.0.0.1:<port>"

    void scriptForecast(const std::string& spotId, Script script);
    void scriptSearch(Script script);
    void clearScripts();

    std::vector<RecordedRequest> requests() const;
    void clearRequests();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ForecastService
