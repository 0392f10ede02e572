/*
 * Exercises the forecast client against a loopback service that each test starts through
 * LoopbackServiceTest, which also points the client's base URL at it and restores the defaults
 * afterwards. Each test scripts the service's answer per endpoint, calls forecast or searchSpots,
 * and then checks the decoded result, the request targets the service recorded, or the URLError
 * code the call throws. urlErrorCode turns a thrown error into its code so that cases can be
 * compared in loops. The base-URL and session overrides are global to the client, so the tests
 * rely on TearDown to reset them.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "widget-extension/forecast-client/BrookwiseAPI.h"
#include "widget-extension/forecast-client/BrookwiseAPITestSupport.h"

namespace {

using forecast_test::answer;
using forecast_test::reset;
using forecast_test::stalled;
using Foundation::URLError;

class BrookwiseAPITest : public forecast_test::LoopbackServiceTest {
  protected:
    // Runs operation and returns the code of the URLError it throws, or 0 when it throws nothing.
    // Any other exception is recorded as a failure and also yields 0, so an EXPECT_EQ against a
    // real code still fails.
    template <typename F>
    static long urlErrorCode(F&& operation) {
        try {
            operation();
        } catch (const URLError& e) {
            // A bad-server-response error must carry no user info; errors with other codes may.
            EXPECT_TRUE(e.userInfo().empty() || e.code() != URLError::badServerResponse);
            return e.code();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not a URLError: " << e.what();
        }
        return 0;
    }
};

TEST_F(BrookwiseAPITest, ForecastOfAFixtureSpotIsReady) {
    auto result = BrookwiseAPI::forecast("us-fl-keys");
    ASSERT_FALSE(result.isWarming());
    ASSERT_NE(result.ready(), nullptr);
    EXPECT_EQ(*result.ready(), (BrookwiseAPI::PublicSpotForecast{
                                   "us-fl-keys", "Florida Keys", "US", 81, "Good", "2025-06-01T05:30:00Z",
                                   BrookwiseAPI::BestWindow{"2025-06-01T06:00:00", "2025-06-01T09:00:00"}}));
    // Exactly one request is sent, with the id used as one path segment.
    EXPECT_EQ(targets(), std::vector<std::string>{"/api/public/spot-forecast/us-fl-keys"});
}

// Slash and the sub-delimiters pass through unescaped. Space, ?, #, ;, %, brackets and non-ASCII
// text are percent-encoded, the last as its UTF-8 bytes, so é becomes %C3%A9.
TEST_F(BrookwiseAPITest, ForecastEncodesTheIdForAPath) {
    const struct {
        const char* id;
        const char* target;
    } cases[] = {
        {"us-fl-keys", "/api/public/spot-forecast/us-fl-keys"},
        {"a b?c#d", "/api/public/spot-forecast/a%20b%3Fc%23d"},
        {"x;y%z[1]", "/api/public/spot-forecast/x%3By%25z%5B1%5D"},
        {"a/b", "/api/public/spot-forecast/a/b"},
        {"!$&'()*+,-.:=@_~", "/api/public/spot-forecast/!$&'()*+,-.:=@_~"},
        {"caf\u00e9", "/api/public/spot-forecast/caf%C3%A9"},
    };
    for (const auto& c : cases) {
        // Cleared for each case so that targets() holds only this case's request.
        server.clearRequests();
        try {
            BrookwiseAPI::forecast(c.id);
        } catch (const Foundation::Error&) {
            // Unknown spots are answered with an error status; only the request matters here.
        }
        EXPECT_EQ(targets(), std::vector<std::string>{c.target}) << c.id;
    }
}

// A 202 means warming before the body is looked at, so even an empty or non-JSON body does not
// throw.
TEST_F(BrookwiseAPITest, A202IsWarmingWhateverItsBody) {
    for (const char* body : {"", "not json", "{\"spotId\":\"us-fl-keys\"}"}) {
        server.scriptForecast("us-fl-keys", answer(202, body));
        EXPECT_TRUE(BrookwiseAPI::forecast("us-fl-keys").isWarming()) << body;
    }
    server.scriptForecast("us-fl-keys", answer(202));  // with the complete fixture document
    EXPECT_TRUE(BrookwiseAPI::forecast("us-fl-keys").isWarming());
}

// Both endpoints accept only their success statuses; other success codes, redirects, not-modified
// and error statuses all map to badServerResponse.
TEST_F(BrookwiseAPITest, AnyOtherStatusIsABadServerResponse) {
    for (int status : {201, 204, 301, 304, 404, 500, 503}) {
        server.scriptForecast("us-fl-keys", answer(status));
        server.scriptSearch(answer(status));
        EXPECT_EQ(urlErrorCode([] { BrookwiseAPI::forecast("us-fl-keys"); }), URLError::badServerResponse)
            << status;
        EXPECT_EQ(urlErrorCode([] { BrookwiseAPI::searchSpots(""); }), URLError::badServerResponse) << status;
    }
    // Search has no warming state, so a 202 that forecast accepts is a bad response here.
    server.scriptSearch(answer(202));
    EXPECT_EQ(urlErrorCode([] { BrookwiseAPI::searchSpots("keys"); }), URLError::badServerResponse);
}

TEST_F(BrookwiseAPITest, AnUndecodableBodyFailsWithTheDecodersError) {
    for (const char* body :
         {"", "{\"spotId\":\"us-fl-keys\",\"name\":\"Florida Keys\",\"country\":\"US\"}"}) {
        server.scriptForecast("us-fl-keys", answer(200, body));
        EXPECT_THROW(BrookwiseAPI::forecast("us-fl-keys"), Foundation::DecodingError) << body;
    }
    // The entry lacks region, which a spot entry requires, so the decoder's own error surfaces
    // unchanged.
    server.scriptSearch(answer(200, R"({"spots":[{"id":"a","name":"A","country":"AU","lat":1,"lon":2}]})"));
    EXPECT_THROW(BrookwiseAPI::searchSpots(""), Foundation::DecodingError);
    // As much as the cap lets in, never JSON: read, refused, gone. One byte more is not read at all.
    server.scriptSearch(answer(200, std::string(BrookwiseAPI::kMaximumAnswerBytes, '[')));
    EXPECT_THROW(BrookwiseAPI::searchSpots(""), Foundation::DecodingError);
    // One byte past kMaximumAnswerBytes stops the read itself, so the result is a URLError instead
    // of a decoding error.
    server.scriptSearch(answer(200, std::string(BrookwiseAPI::kMaximumAnswerBytes + 1, '[')));
    EXPECT_EQ(urlErrorCode([] { BrookwiseAPI::searchSpots(""); }), URLError::dataLengthExceedsMaximum);
}

// An empty text sends no query at all. Any other text becomes one q item, with &, = and # escaped
// so they cannot split it.
TEST_F(BrookwiseAPITest, SearchPutsTheTextInOneQueryItem) {
    const struct {
        const char* text;
        const char* target;
    } cases[] = {
        {"", "/api/public/spots"},
        {" ", "/api/public/spots?q=%20"},
        {"us-fl-keys", "/api/public/spots?q=us-fl-keys"},
        {"a&b=c#d", "/api/public/spots?q=a%26b%3Dc%23d"},
        {"Ba\u00eda", "/api/public/spots?q=Ba%C3%ADa"},
    };
    for (const auto& c : cases) {
        server.clearRequests();
        BrookwiseAPI::searchSpots(c.text);
        EXPECT_EQ(targets(), std::vector<std::string>{c.target}) << c.text;
    }
}

TEST_F(BrookwiseAPITest, SearchYieldsTheAnswersSpotsInOrder) {
    server.scriptSearch(
        answer(200, R"({"spots":[{"id":"z","name":"Z","country":"NZ","region":"","lat":-41,"lon":174},)"
                    R"({"id":"a","name":"A","country":"AU","region":"Q","lat":-16.92,"lon":145.78}]})"));
    auto spots = BrookwiseAPI::searchSpots("anything");
    // Order follows the answer's array, not the ids.
    ASSERT_EQ(spots.size(), 2u);
    EXPECT_EQ(spots[0], (BrookwiseAPI::PublicSpotListEntry{"z", "Z", "NZ", "", -41, 174}));
    EXPECT_EQ(spots[1], (BrookwiseAPI::PublicSpotListEntry{"a", "A", "AU", "Q", -16.92, 145.78}));
}

TEST_F(BrookwiseAPITest, TransportFailuresPassTheSessionsErrorOn) {
    // The idle limit drops to one second, so the stalled answer times out quickly.
    useImpatientSession();

    server.scriptForecast("us-fl-keys", stalled());
    EXPECT_EQ(urlErrorCode([] { BrookwiseAPI::forecast("us-fl-keys"); }), URLError::timedOut);
    server.scriptSearch(reset());
    // A reset connection may surface under more than one code, so this only checks that some
    // URLError was thrown.
    EXPECT_NE(urlErrorCode([] { BrookwiseAPI::searchSpots(""); }), 0);

    // With nothing listening, the connection is refused outright.
    server.stop();
    EXPECT_EQ(urlErrorCode([] { BrookwiseAPI::forecast("us-fl-keys"); }), URLError::cannotConnectToHost);
}

TEST_F(BrookwiseAPITest, ABaseURLThatIsNoURLGivesBadURL) {
    // Each base that cannot form a URL fails before any request is sent. This holds for both
    // endpoints, and for the empty search that adds no query.
    for (const char* base : {"http://exa mple.com", "http://127.0.0.1:port", "http://[::1", "", "not a url",
                             "127.0.0.1:8787", "http://"}) {
        BrookwiseAPI::setBaseURLForTesting(base);
        EXPECT_EQ(urlErrorCode([] { BrookwiseAPI::forecast("us-fl-keys"); }), URLError::badURL) << base;
        EXPECT_EQ(urlErrorCode([] { BrookwiseAPI::searchSpots("keys"); }), URLError::badURL) << base;
        EXPECT_EQ(urlErrorCode([] { BrookwiseAPI::searchSpots(""); }), URLError::badURL) << base;
    }
    // With a valid base again, an id the client cannot encode into a path also gives badURL.
    BrookwiseAPI::setBaseURLForTesting(server.baseURL());
    EXPECT_EQ(urlErrorCode([] {
                  BrookwiseAPI::forecast(
                      "bad\xff"
                      "id");
              }),
              URLError::badURL);
    // None of the failing calls reached the service.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(BrookwiseAPITest, AnEmptyEnvironmentVariableIsNoBaseURL) {
    // Clearing the override exposes the built-in base, which is remembered for comparison.
    BrookwiseAPI::setBaseURLForTesting(std::nullopt);
    const std::string built = BrookwiseAPI::baseURL();
    ::setenv("BROOKWISE_FORECAST_BASE_URL", "", 1);
    // An empty value counts as unset, so the built-in base stays.
    BrookwiseAPI::useBaseURLFromEnvironment();
    ::unsetenv("BROOKWISE_FORECAST_BASE_URL");
    EXPECT_EQ(BrookwiseAPI::baseURL(), built);
}

}  // namespace
