// The road of one widget refresh as the host takes it (the spot found again through its query, then its
// forecast), against hostile answers from the loopback service.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "platform/widgetkit/WidgetHost.h"
#include "widget-extension/forecast-client/BrookwiseAPI.h"
#include "widget-extension/forecast-client/BrookwiseAPITestSupport.h"
#include "widget-extension/widget/BrookwiseWidgetBundle.h"

namespace {

using ForecastService::Script;

// Runs the real widget bundle through the host's command line against the loopback service, so
// requests, time-outs and size caps are the client's own.
class SpotTimelineRoadTest : public forecast_test::LoopbackServiceTest {
  protected:
    // The host's text output of the spot widget's timeline for us-fl-keys.
    std::string timeline() {
        // Every widget of the bundle is handed to the host; the --kind argument picks the spot
        // widget among them.
        std::vector<WidgetKit::WidgetConfiguration> configurations;
        for (auto& widget : BrookwiseWidgetBundle().body()) configurations.push_back(widget.body());
        std::ostringstream out, err;
        const int status = WidgetKit::WidgetHost(configurations)
                               .run({"timeline", "--kind", "BrookwiseSpotWidget", "--family", "systemSmall",
                                     "--spot-id", "us-fl-keys"},
                                    out, err);
        // Even a hostile answer must end in a normal run with status 0; the failure shows only in
        // the entry's text.
        EXPECT_EQ(status, 0) << err.str();
        return out.str();
    }
};

TEST_F(SpotTimelineRoadTest, TheTwoRequestsGoOverOneConnection) {
    EXPECT_NE(timeline().find("06:00\u201309:00"), std::string::npos);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/api/public/spots");
    EXPECT_EQ(requests[1].path, "/api/public/spot-forecast/us-fl-keys");
    // The same client port means both requests went over one kept-alive connection.
    EXPECT_EQ(requests[0].peerPort, requests[1].peerPort);
}

TEST_F(SpotTimelineRoadTest, HostileAnswersEndInAnEntryWithinTheRunsBound) {
    // The client's own settings with the time-outs cut to a thirtieth: two seconds idle, two for each request.
    useImpatientSession(BrookwiseAPI::sessionConfiguration().timeoutIntervalForRequest / 30,
                        BrookwiseAPI::kRequestBoundSeconds / 30);
    // A run makes two requests, each allowed one request bound, so the run's bound is twice that;
    // one more second of slack is allowed below.
    const double bound = 2 * BrookwiseAPI::kRequestBoundSeconds / 30;
    const std::size_t cap = BrookwiseAPI::kMaximumAnswerBytes;
    const char* const ready = "06:00\u201309:00";
    const char* const failed = "Open app to refresh";
    const char* const noSpot = "Choose a spot";
    struct Case {
        const char* what;
        bool search;  // the hostile answer is the search's; otherwise the forecast's
        Script script;
        const char* shown;
        int delay;
    };
    // The text shown tells which step failed: a failed search finds no spot and a failed forecast
    // asks to open the app. The number after "(in " is 900 after a failed forecast, 3600 when no
    // spot is found and 1800 when ready. A body exactly at the cap is accepted and one byte more
    // is refused.
    const Case cases[] = {
        {"forecast: compressed bomb, never asked for", false, {.padTo = 8 * cap, .contentEncoding = "gzip"},
         failed, 900},
        {"search: compressed bomb", true, {.padTo = 8 * cap, .contentEncoding = "gzip"}, noSpot, 3600},
        {"forecast: body over the cap", false, {.padTo = cap + 1}, failed, 900},
        {"forecast: body at the cap", false, {.padTo = cap}, ready, 1800},
        {"forecast: number-dense body under the cap", false, {.denseNumbers = cap / 8}, ready, 1800},
        {"forecast: drip inside the header lines", false, {.dripSeconds = 0.3, .dripHeaders = true}, failed,
         900},
        {"forecast: drip inside the body", false, {.dripSeconds = 0.3}, failed, 900},
        {"search: drip inside the header lines", true, {.dripSeconds = 0.3, .dripHeaders = true}, noSpot, 3600},
        {"forecast: close after a kept-alive answer", false, {.closeReusedConnection = true}, ready, 1800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's scripts, so each case meets only its own hostile answer.
        server.clearScripts();
        if (c.search) {
            server.scriptSearch(c.script);
        } else {
            server.scriptForecast("us-fl-keys", c.script);
        }
        const auto start = std::chrono::steady_clock::now();
        const std::string shown = timeline();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
        EXPECT_NE(shown.find("(in " + std::to_string(c.delay)), std::string::npos) << shown;
        // The time bound is the point of the test: a dripping answer must be cut off by the
        // request bound, not waited out.
        EXPECT_LT(took.count(), bound + 1.0);
    }
}

}  // namespace
