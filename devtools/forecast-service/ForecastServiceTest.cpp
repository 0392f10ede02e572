#include "devtools/forecast-service/ForecastService.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <simdjson.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace ForecastService {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Sets only the status and body; every other Script field keeps its default. With no body the
// fixture's own body is still sent, as the scripted 500 for us-fl-keys shows.
Script answer(int status, std::optional<std::string> body = std::nullopt) {
    Script s;
    s.status = status;
    s.body = std::move(body);
    return s;
}

class ForecastServiceTest : public ::testing::Test {
protected:
    void SetUp() override { server.start(); }

    // A new client per call puts each request on its own connection. The Result is false when the
    // server closes the connection without answering.
    httplib::Result get(const std::string& target) {
        httplib::Client client("127.0.0.1", server.port());
        return client.Get(target);
    }

    // Records a test failure and returns an empty list when there is no response; the ids come
    // back in body order, so ElementsAre also checks order.
    std::vector<std::string> searchIds(const std::string& target) {
        auto res = get(target);
        EXPECT_TRUE(res);
        if (!res) return {};
        EXPECT_EQ(res->status, 200);
        simdjson::dom::parser parser;
        std::vector<std::string> ids;
        simdjson::dom::array spots = parser.parse(res->body)["spots"].get_array().value();
        for (auto spot : spots) ids.emplace_back(spot["id"].get_string().value());
        return ids;
    }

    Server server;
};

// The query is percent-decoded before matching: %20 becomes a space and matches a two-word name,
// and the case-insensitive match also covers a non-ASCII letter sent as two UTF-8 bytes.
TEST_F(ForecastServiceTest, SearchMatchesIdOrNameWithoutRegardToCase) {
    const std::vector<std::string> all = {"us-fl-keys",     "us-fl-biscayne",     "au-qld-cairns",
                                          "gb-cnw-padstow", "jp-kanto-tokyo-bay", "br-rj-guanabara",
                                          "no-nl-lofoten"};
    EXPECT_THAT(searchIds("/api/public/spots"), ElementsAreArray(all));
    EXPECT_THAT(searchIds("/api/public/spots?q="), ElementsAreArray(all));
    EXPECT_THAT(searchIds("/api/public/spots?q=FLORIDA"), ElementsAre("us-fl-keys"));
    EXPECT_THAT(searchIds("/api/public/spots?q=US-FL-BISCAYNE"), ElementsAre("us-fl-biscayne"));
    EXPECT_THAT(searchIds("/api/public/spots?q=us-fl"), IsEmpty());  // ids match whole, names in part
    EXPECT_THAT(searchIds("/api/public/spots?q=BA%C3%8DA"), ElementsAre("br-rj-guanabara"));
    EXPECT_THAT(searchIds("/api/public/spots?q=bay"), ElementsAre("us-fl-biscayne", "jp-kanto-tokyo-bay"));
    EXPECT_THAT(searchIds("/api/public/spots?q=florida%20keys"), ElementsAre("us-fl-keys"));
    EXPECT_THAT(searchIds("/api/public/spots?q=florida+keys"), IsEmpty());  // a plus is a plus
}

// The exact body shows that a whole number such as the latitude is written without a decimal part.
TEST_F(ForecastServiceTest, SearchEntriesCarryTheListFields) {
    auto res = get("/api/public/spots?q=biscayne");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(res->body,
              R"({"spots":[{"id":"us-fl-biscayne","name":"Biscayne Bay","country":"US","region":"Florida",)"
              R"("lat":25,"lon":-80.5}]})");
}

TEST_F(ForecastServiceTest, ForecastAnswersFromFixturesAndScripts) {
    struct Case {
        std::string target;
        int status;
        std::string bodyPart;
    };
    // An empty bodyPart always matches, because find of an empty string returns 0, so the last
    // case checks only the 404. An empty id gets the same unknown-spot answer as an id that does
    // not exist.
    const std::vector<Case> fixtureCases = {
        {"/api/public/spot-forecast/us-fl-keys", 200, R"("spotId":"us-fl-keys")"},
        {"/api/public/spot-forecast/au-qld-cairns", 200, R"("score":null)"},
        {"/api/public/spot-forecast/br-rj-guanabara", 202, R"("spotId":"br-rj-guanabara")"},
        {"/api/public/spot-forecast/no-nl-lofoten", 500, R"({"error":"forecast engine unavailable"})"},
        {"/api/public/spot-forecast/nowhere", 404, R"({"error":"unknown spot"})"},
        {"/api/public/spot-forecast/", 404, R"({"error":"unknown spot"})"},
        {"/api/public/elsewhere", 404, ""},
    };
    for (const auto& c : fixtureCases) {
        SCOPED_TRACE(c.target);
        auto res = get(c.target);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        EXPECT_NE(res->body.find(c.bodyPart), std::string::npos) << res->body;
    }

    // A default Script answers 200 here, where the fixture answers 202.
    server.scriptForecast("br-rj-guanabara", Script{});  // a script wins over the fixture's own
    Script odd = answer(201, "{}");
    odd.contentType = "text/plain";
    // The id is scripted in its decoded form; the request below percent-encodes the space, '?',
    // '#' and '/', and the server decodes the path back to this id.
    server.scriptForecast("a b?#/c", odd);
    server.scriptForecast("us-fl-keys", answer(500));
    Script slow = answer(200, "slow");
    // The delay is short enough that the default client timeout still gets the body.
    slow.delaySeconds = 0.05;
    server.scriptForecast("slow", slow);
    EXPECT_EQ(get("/api/public/spot-forecast/slow")->body, "slow");
    auto warmed = get("/api/public/spot-forecast/br-rj-guanabara");
    ASSERT_TRUE(warmed);
    EXPECT_EQ(warmed->status, 200);
    auto oddAnswer = get("/api/public/spot-forecast/a%20b%3F%23/c");
    ASSERT_TRUE(oddAnswer);
    EXPECT_EQ(oddAnswer->status, 201);
    EXPECT_EQ(oddAnswer->body, "{}");
    EXPECT_EQ(oddAnswer->get_header_value("Content-Type"), "text/plain");
    auto failing = get("/api/public/spot-forecast/us-fl-keys");
    ASSERT_TRUE(failing);
    EXPECT_EQ(failing->status, 500);
    EXPECT_NE(failing->body.find(R"("name":"Florida Keys")"), std::string::npos);  // the fixture body

    // The search script answers every search, whatever the query.
    server.scriptSearch(answer(202, "warming"));
    auto search = get("/api/public/spots");
    ASSERT_TRUE(search);
    EXPECT_EQ(search->status, 202);
    EXPECT_EQ(search->body, "warming");

    // After clearing, the fixture answers return: 202 for this spot and 200 for search.
    server.clearScripts();
    EXPECT_EQ(get("/api/public/spot-forecast/br-rj-guanabara")->status, 202);
    EXPECT_EQ(get("/api/public/spots")->status, 200);
}

// The path is recorded still percent-encoded, the query is split off at '?', and target keeps
// both.
TEST_F(ForecastServiceTest, RecordsRequestsAsSent) {
    get("/api/public/spot-forecast/a%20b%3F%23c");
    get("/api/public/spots?q=x%26y&other=1");
    const auto recorded = server.requests();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].method, "GET");
    EXPECT_EQ(recorded[0].path, "/api/public/spot-forecast/a%20b%3F%23c");
    EXPECT_EQ(recorded[0].query, "");
    EXPECT_EQ(recorded[1].path, "/api/public/spots");
    EXPECT_EQ(recorded[1].query, "q=x%26y&other=1");
    EXPECT_EQ(recorded[1].target, "/api/public/spots?q=x%26y&other=1");
    server.clearRequests();
    EXPECT_THAT(server.requests(), IsEmpty());
}

// With reset set the connection is dropped, so the client gets no Result at all.
TEST_F(ForecastServiceTest, ResetAndStalledAnswersSendNothing) {
    Script reset;
    reset.reset = true;
    server.scriptForecast("gone", reset);
    EXPECT_FALSE(get("/api/public/spot-forecast/gone"));

    Script stall;
    stall.stall = true;
    server.scriptForecast("silent", stall);
    bool answered = true;
    // The long read timeout means this request can end in time only when the server closes it.
    std::thread waiting([&] {
        httplib::Client client("127.0.0.1", server.port());
        client.set_read_timeout(std::chrono::seconds(60));
        answered = static_cast<bool>(client.Get("/api/public/spot-forecast/silent"));
    });
    while (server.requests().size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // A stalled answer holds one worker, not the service.
    auto other = get("/api/public/spot-forecast/us-fl-keys");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 200);

    // Stopping the server closes the stalled connection without an answer, so the thread finishes
    // well before its timeout.
    server.stop();
    waiting.join();
    EXPECT_FALSE(answered);
}

// Expected bodies: padTo fills the body with spaces up to that many bytes; denseNumbers adds an
// "n" array of that many zeros; a gzip body is decompressed by the client and compared as plain
// text; dripping slows the bytes but leaves them unchanged.
TEST_F(ForecastServiceTest, HostileAnswersComeAsScripted) {
    const std::string document = get("/api/public/spot-forecast/us-fl-keys")->body;
    struct Case {
        const char* what;
        Script script;
        std::string body;
    };
    const Case cases[] = {
        {"padded", {.padTo = 1000}, document + std::string(1000 - document.size(), ' ')},
        {"dense numbers", {.body = R"({"a":1})", .denseNumbers = 3}, R"({"a":1,"n":[0,0,0]})"},
        {"compressed, unasked", {.body = "{}", .padTo = 100000, .contentEncoding = "gzip"},
         "{}" + std::string(99998, ' ')},
        {"dripped from the first header byte", {.body = "{}", .dripSeconds = 0.001, .dripHeaders = true}, "{}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.scriptForecast("us-fl-keys", c.script);
        httplib::Client client("127.0.0.1", server.port());
        client.set_decompress(true);
        auto res = client.Get("/api/public/spot-forecast/us-fl-keys");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        // Cases with no contentEncoding expect an empty string, which get_header_value returns for
        // a missing header.
        EXPECT_EQ(res->get_header_value("Content-Encoding"), c.script.contentEncoding);
        EXPECT_EQ(res->body, c.body);
    }
}

// A keep-alive client sends both requests on one connection, shown by the same recorded peer port.
// The script then closes the forecast request because it is the second on that connection.
TEST_F(ForecastServiceTest, RecordsTheConnectionOfEachRequestAndCanCloseAReusedOne) {
    Script closing;
    closing.closeReusedConnection = true;
    server.scriptForecast("us-fl-keys", closing);
    httplib::Client client("127.0.0.1", server.port());
    client.set_keep_alive(true);
    EXPECT_TRUE(client.Get("/api/public/spots"));
    auto first = client.Get("/api/public/spot-forecast/us-fl-keys");
    const auto recorded = server.requests();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].peerPort, recorded[1].peerPort);
    EXPECT_FALSE(first);  // the second request on that connection: closed without an answer
    httplib::Client fresh("127.0.0.1", server.port());
    EXPECT_TRUE(fresh.Get("/api/public/spot-forecast/us-fl-keys"));  // the first on its own connection
}

// A missing fixtures file is reported by start, not by the constructor. start with no port returns
// the port it bound, and a second server asking for that port throws.
TEST(ForecastServiceStartTest, FailsOnMissingFixturesOrTakenPort) {
    Server missing("/nonexistent/spots.json");
    EXPECT_THROW(missing.start(), std::runtime_error);

    Server first;
    const int port = first.start();
    EXPECT_EQ(first.baseURL(), "http://127.0.0.1:" + std::to_string(port));
    Server second;
    EXPECT_THROW(second.start(port), std::runtime_error);
}

}  // namespace
}  // namespace ForecastService
