/*
 * Drives fetchForecast and spokenForecast against a scripted local forecast service started for
 * each test. It checks which sentence each document or status yields, that errors keep their types
 * and that the id reaches the wire unchanged. It also checks that hostile responses still end
 * within the session's resource bound. Each case first scripts the us-fl-keys route and then asks;
 * the server records requests so tests can count and inspect them.
 */
#include "intents-extension/OpenBrookwiseIntent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "devtools/forecast-service/ForecastService.h"
#include "platform/foundation/Error.h"

namespace BrookwiseIntents {
namespace {

using ForecastService::Script;

// These strings must match the fallbacks in spokenForecast word for word.
const char* const kCouldNotReach =
    "Brookwise couldn't reach the forecast right now. Check your connection and try again.";
const char* const kWarming = "Brookwise is still calculating today's score. Try again in about a minute.";

const char* const kFullDocument =
    R"({"spotId":"us-fl-keys","name":"Florida Keys","country":"US","score":72,"label":"Good",)"
    R"("updatedAt":"2025-06-01T05:00:00Z","best":{"startLocal":"2025-06-01T06:00","endLocal":"2025-06-01T09:00"}})";

class OpenBrookwiseIntentTest : public ::testing::Test {
protected:
    // A fresh server per test keeps scripts and recorded requests from leaking between tests.
    void SetUp() override { server.start(); }

    std::string answerFor(Script script) {
        server.scriptForecast("us-fl-keys", std::move(script));
        // Uses the shared process session, so all cases here run on one session.
        return spokenForecast("us-fl-keys", server.baseURL()).spokenText();
    }

    ForecastService::Server server;
};

TEST_F(OpenBrookwiseIntentTest, SpeaksTheAnswerThatFitsTheDocument) {
    struct Case {
        const char* what;
        const char* body;
        const char* answer;
    } cases[] = {
        {"full document", kFullDocument,
         "Florida Keys, US: today's Brookwise score is 72 out of 100. Best window is 06:00 to 09:00 local "
         "time."},
        {"best null; unread keys missing", R"({"name":"Florida Keys","country":"US","score":72,"best":null})",
         "Florida Keys, US: today's Brookwise score is 72 out of 100."},
        {"best missing", R"({"name":"Florida Keys","country":"US","score":72})",
         "Florida Keys, US: today's Brookwise score is 72 out of 100."},
        {"end without clock time",
         R"({"name":"Florida Keys","country":"US","score":72,"best":{"startLocal":"2025-06-01T06:00","endLocal":"2025-06-01"}})",
         "Florida Keys, US: today's Brookwise score is 72 out of 100."},
        {"empty country", R"({"name":"Florida Keys","country":"","score":72.5})",
         "Florida Keys, : today's Brookwise score is 73 out of 100."},
        {"negative score", R"({"name":"Florida Keys","country":"US","score":-3.5})",
         "Florida Keys, US: today's Brookwise score is -4 out of 100."},
        {"score null", R"({"name":"Bahía 100%","country":"US","score":null})",
         "Brookwise doesn't have a fresh score for Bahía 100% right now. Open the app to check your saved "
         "spots."},
        {"score missing", R"({"name":"Florida Keys","country":"US"})",
         "Brookwise doesn't have a fresh score for Florida Keys right now. Open the app to check your saved "
         "spots."},
        {"no country", R"({"name":"Florida Keys","score":72})", kCouldNotReach},
        {"score as text", R"({"name":"Florida Keys","country":"US","score":"72"})", kCouldNotReach},
        {"best end missing",
         R"({"name":"Florida Keys","country":"US","score":72,"best":{"startLocal":"2025-06-01T06:00"}})",
         kCouldNotReach},
        {"not JSON", "<html>busy</html>", kCouldNotReach},
    };
    // A null best or null score behaves like a missing key. A missing country, a string score or a
    // half-filled best each fail decoding and so read as unreachable.
    for (const auto& c : cases) EXPECT_EQ(answerFor({.status = 200, .body = c.body}), c.answer) << c.what;
}

TEST_F(OpenBrookwiseIntentTest, StatusDecidesBeforeTheBodyIsRead) {
    // 202 is decided before decoding, so even a body that is not JSON gives the warming answer.
    EXPECT_EQ(answerFor({.status = 202, .body = kFullDocument}), kWarming);
    EXPECT_EQ(answerFor({.status = 202, .body = "not JSON"}), kWarming);
    for (int status : {201, 204, 404, 500}) {
        EXPECT_EQ(answerFor({.status = status, .body = kFullDocument}), kCouldNotReach) << status;
    }
    // A scripted reset gives the could-not-reach answer even with a 200 status and a full
    // document.
    EXPECT_EQ(answerFor({.status = 200, .body = kFullDocument, .reset = true}), kCouldNotReach);
}

TEST_F(OpenBrookwiseIntentTest, OnlyTheNoScoreAnswerIsALocalizableTemplate) {
    server.scriptForecast("us-fl-keys", {.body = R"({"name":"Florida Keys","country":"US"})"});
    auto noScore = spokenForecast("us-fl-keys", server.baseURL());
    // Only the no-score answer carries a resource, with the spot name as its single argument.
    ASSERT_TRUE(noScore.resource());
    EXPECT_EQ(noScore.resource()->arguments(),
              std::vector<Foundation::LocalizedStringResource::Argument>{std::string("Florida Keys")});

    server.scriptForecast("us-fl-keys", {.body = kFullDocument});
    EXPECT_FALSE(spokenForecast("us-fl-keys", server.baseURL()).resource());
}

TEST_F(OpenBrookwiseIntentTest, SendsTheIdAsItComes) {
    try {
        // %41 must not be decoded to A on the way out; the request target checked below shows
        // this.
        fetchForecast("a%41b", server.baseURL());
    } catch (const Foundation::Error&) {
        // The service knows no such spot; only the request matters here.
    }
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].target, "/api/public/spot-forecast/a%41b");
}

TEST_F(OpenBrookwiseIntentTest, FailuresKeepTheirErrors) {
    // A space in the host name is expected to make parsing fail, so badURL is thrown before any
    // request.
    EXPECT_THROW(fetchForecast("us-fl-keys", "http://exa mple.com"), Foundation::URLError);
    server.scriptForecast("us-fl-keys", {.status = 500, .body = {}});
    try {
        fetchForecast("us-fl-keys", server.baseURL());
        ADD_FAILURE() << "a 500 answer gave an outcome";
    } catch (const Foundation::URLError& error) {
        EXPECT_EQ(error.urlErrorCode(), Foundation::URLError::badServerResponse);
    }
    server.scriptForecast("us-fl-keys", {.body = "{}"});
    // An empty object lacks the required name and country, so decoding throws DecodingError rather
    // than URLError.
    EXPECT_THROW(fetchForecast("us-fl-keys", server.baseURL()), Foundation::DecodingError);
}

TEST_F(OpenBrookwiseIntentTest, HostileAnswersEndInASentenceWithinTheRunsBound) {
    // The shortcut's own settings with the time-outs cut to a fifth.
    auto configuration = forecastSessionConfiguration();
    // Dividing by five gives 1.2 seconds per request and 1.8 seconds for the whole run, keeping
    // the slow cases short.
    configuration.timeoutIntervalForRequest /= 5;
    configuration.timeoutIntervalForResource /= 5;
    const double bound = configuration.timeoutIntervalForResource;
    const std::size_t cap = *configuration.maximumResponseBodyLength;
    const std::string ready =
        "Florida Keys, US: today's Brookwise score is 72 out of 100. Best window is 06:00 to 09:00 local time.";
    struct Case {
        const char* what;
        Script script;
        std::string sentence;
    };
    // A body padded to 16 times the cap and labelled gzip must not come back as a ready answer.
    // Exactly cap bytes is read and cap + 1 is not, so the cap is inclusive. Dense numbers below
    // the cap still decode. Both drip cases, at bound / 5 = 0.36 seconds, are expected to give the
    // could-not-reach answer.
    const Case cases[] = {
        {"compressed bomb, never asked for",
         {.body = kFullDocument, .padTo = 16 * cap, .contentEncoding = "gzip"}, kCouldNotReach},
        {"body over the cap", {.body = kFullDocument, .padTo = cap + 1}, kCouldNotReach},
        {"body at the cap", {.body = kFullDocument, .padTo = cap}, ready},
        {"number-dense body under the cap", {.body = kFullDocument, .denseNumbers = cap / 2 - 400}, ready},
        {"drip inside the header lines", {.body = kFullDocument, .dripSeconds = bound / 5, .dripHeaders = true},
         kCouldNotReach},
        {"drip inside the body", {.body = kFullDocument, .dripSeconds = bound / 5}, kCouldNotReach},
        {"close after a kept-alive answer", {.body = kFullDocument, .closeReusedConnection = true}, ready},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.scriptForecast("us-fl-keys", c.script);
        server.clearRequests();
        // A new session per case means no connection carries over between cases, except the one
        // the reuse case sets up itself.
        Foundation::URLSession session(configuration);
        // A first answer leaves a kept-alive connection for the one that closes it.
        if (c.script.closeReusedConnection) spokenForecast("us-fl-keys", server.baseURL(), session);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(spokenForecast("us-fl-keys", server.baseURL(), session).spokenText(), c.sentence);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        // One second of slack over the resource bound covers the work around the request itself.
        EXPECT_LT(took.count(), bound + 1.0);
        if (c.script.closeReusedConnection) {
            // The answered request, the one whose connection closed, and its retry on a new connection.
            const auto requests = server.requests();
            ASSERT_EQ(requests.size(), 3u);
            // The same peer port shows the second request reused the first one's connection; a
            // different port for the third shows the retry opened a new one.
            EXPECT_EQ(requests[0].peerPort, requests[1].peerPort);
            EXPECT_NE(requests[1].peerPort, requests[2].peerPort);
        }
    }
}

TEST(ForecastBaseURLTest, AnEmptyEnvironmentVariableIsNoBaseURL) {
    ::unsetenv("BROOKWISE_FORECAST_BASE_URL");
    // The built-in value is read with the variable unset, so the comparison below shows that an
    // empty value changes nothing.
    const std::string built = forecastBaseURL();
    ::setenv("BROOKWISE_FORECAST_BASE_URL", "", 1);
    EXPECT_EQ(forecastBaseURL(), built);
    ::unsetenv("BROOKWISE_FORECAST_BASE_URL");
}

// Slow: waits out the 6-second idle time-out.
TEST_F(OpenBrookwiseIntentTest, AServiceThatStaysSilentGivesTheCouldNotReachAnswer) {
    // An empty body with stall set is expected to trip the shared session's 6-second request
    // time-out.
    EXPECT_EQ(answerFor({.body = {}, .stall = true}), kCouldNotReach);
}

}  // namespace
}  // namespace BrookwiseIntents
