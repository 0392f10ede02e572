/*
 * Runs the built intents executable as a separate process, with its base URL set through the
 * environment, and checks what it prints and whether it contacts the forecast service. The
 * shortcuts command lists the declaration without any request. The run command prints one line per
 * scripted outcome and exits 0 even when the fetch fails.
 */
#include <gtest/gtest.h>

#include <string>

#include "devtools/forecast-service/ForecastService.h"
#include "tests/TestProcess.h"

namespace {

// Runs the extension as the system would, pointed at a forecast service by the environment.
test_process::Run runIntents(const std::string& command, const std::string& baseURL) {
    // The URL and the executable path are each wrapped in single quotes for the shell, so neither
    // may itself contain one.
    return test_process::run("BROOKWISE_FORECAST_BASE_URL='" + baseURL +
                             "' '" BROOKWISE_INTENTS_EXECUTABLE "' " + command);
}

class BrookwiseIntentsProcess : public ::testing::Test {
protected:
    void SetUp() override { server.start(); }
    ForecastService::Server server;
};

TEST_F(BrookwiseIntentsProcess, ListsTheAppShortcut) {
    auto process = runIntents("shortcuts", server.baseURL());
    EXPECT_EQ(process.status, 0);
    EXPECT_EQ(process.out,
              "intent: Check Fishing Forecast\n"
              "phrase: Check fishing forecast in Brookwise\n"
              "phrase: What's the bite in Brookwise\n"
              "phrase: Is it a good day to fish in Brookwise\n"
              "short title: Fishing Forecast\n"
              "symbol: fish\n");
    // Listing the shortcuts must not touch the network.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(BrookwiseIntentsProcess, RunSpeaksOneLineForTheBuiltInSpot) {
    BROOKWISE_SKIP_WITHOUT_BASE_URL_OVERRIDE();
    auto process = runIntents("run", server.baseURL());
    EXPECT_EQ(process.status, 0);
    // The service's unscripted answer for this spot is expected to carry score 81 and the 06:00 to
    // 09:00 window.
    EXPECT_EQ(
        process.out,
        "Florida Keys, US: today's Brookwise score is 81 out of 100. Best window is 06:00 to 09:00 local "
        "time.\n");
    ASSERT_EQ(server.requests().size(), 1u);
    // The built-in spot id reaches the service as us-fl-keys.
    EXPECT_EQ(server.requests()[0].target, "/api/public/spot-forecast/us-fl-keys");

    server.scriptForecast("us-fl-keys", {.status = 202, .body = {}});
    EXPECT_EQ(runIntents("run", server.baseURL()).out,
              "Brookwise is still calculating today's score. Try again in about a minute.\n");

    server.scriptForecast("us-fl-keys", {.status = 500, .body = {}});
    process = runIntents("run", server.baseURL());
    // A failed fetch still exits 0, because the intent never fails and only the sentence changes.
    EXPECT_EQ(process.status, 0);
    EXPECT_EQ(process.out,
              "Brookwise couldn't reach the forecast right now. Check your connection and try again.\n");
}

}  // namespace
