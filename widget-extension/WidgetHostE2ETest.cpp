/*
 * Runs the widget executable as the system's host would, as a child process pointed at a local
 * forecast service, and reads the JSON it prints. The tests cover timelines for known, unknown and
 * missing spots, snapshots, a base address that is not a URL, command lines that are refused, and
 * the drawing of pushed activity records. Stderr is merged into the captured output, so any
 * diagnostics come before the JSON, and the tests cut the output at the first '{' before parsing.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "devtools/forecast-service/ForecastService.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/Value.h"
#include "tests/TestProcess.h"

namespace {

// Runs BrookwiseWidget with the arguments against the service at `base`, as the system's host would start it.
test_process::Run widget(const std::string& base, const std::string& arguments) {
    // The base address is passed in single quotes through the environment, and 2>&1 folds error
    // messages into run.out so that failures show them.
    return test_process::run("BROOKWISE_FORECAST_BASE_URL='" + base + "' " BROOKWISE_WIDGET " " + arguments +
                             " 2>&1");
}

// Turns a JSON value into text for comparison: "(missing)" for an absent key, "null" for JSON
// null, and std::to_string for numbers, so 3600 becomes "3600.000000". For that reason delays are
// compared through asNumber() instead.
std::string text(const Foundation::Value* value) {
    if (!value) return "(missing)";
    if (value->isNull()) return "null";
    if (auto s = value->asString()) return *s;
    if (auto n = value->asNumber()) return std::to_string(*n);
    return value->debugDescription();
}

class WidgetHostTest : public ::testing::Test {
  protected:
    // Each test starts its own service instance before running the executable.
    void SetUp() override { server.start(); }
    ForecastService::Server server;
};

TEST_F(WidgetHostTest, TimelinesEndInTheEntryAndDelayOfTheForecastsOutcome) {
    BROOKWISE_SKIP_WITHOUT_BASE_URL_OVERRIDE();
    const struct {
        const char* spotArgument;
        const char* shown;     // a text the drawn entry holds
        const char* subtitle;  // "" when the entry has none
        const char* link;
        // The reload delay depends on the forecast's outcome: 1800 s for a ready forecast, 60 s
        // while it shows "Updating…", 900 s when it asks to open the app, and 3600 s when there is
        // no usable spot.
        double delay;
    } cases[] = {
        {"--spot-id us-fl-keys", "Florida Keys", "06:00\u201309:00", "brookwise://zone/24.7/-81.1", 1800},
        {"--spot-id br-rj-guanabara", "Ba\u00eda de Guanabara", "Updating\u2026",
         "brookwise://zone/-22.82/-43.15", 60},
        {"--spot-id no-nl-lofoten", "Lofoten", "Open app to refresh", "brookwise://zone/68.23/14.56", 900},
        {"--spot-id nowhere", "Choose a spot", "", "brookwise://", 3600},
        {"", "Choose a spot", "", "brookwise://", 3600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spotArgument);
        auto run = widget(server.baseURL(), std::string("timeline --kind BrookwiseSpotWidget --family systemSmall "
                                                        "--json ") + c.spotArgument);
        ASSERT_EQ(run.status, 0) << run.out;
        // If the output has no '{', find returns npos and substr throws, which gtest reports as a
        // failure of this test.
        auto json = run.out.substr(run.out.find('{'));  // an unknown id is reported on stderr first
        auto answer = Foundation::JSONSerialization::jsonObject(json);
        const auto* entries = answer.find("entries") ? answer.find("entries")->asArray() : nullptr;
        // Each timeline holds exactly one entry; a short-circuit keeps size() from being called on
        // a null array.
        ASSERT_TRUE(entries && entries->size() == 1) << run.out;
        const auto& entry = entries->front();
        EXPECT_EQ(text(entry.find("url")), c.link);
        EXPECT_NE(text(entry.find("date")), "(missing)");
        auto view = entry.find("view") ? entry.find("view")->debugDescription() : "";
        EXPECT_NE(view.find(c.shown), std::string::npos) << view;
        // An empty subtitle means the entry has none, so nothing is searched for.
        if (*c.subtitle) {
            EXPECT_NE(view.find(c.subtitle), std::string::npos) << view;
        }
        const auto* reload = answer.find("reload");
        ASSERT_TRUE(reload) << run.out;
        EXPECT_EQ(text(reload->find("policy")), "after");
        EXPECT_EQ(reload->find("delaySeconds")->asNumber(), c.delay);
    }
}

TEST_F(WidgetHostTest, SnapshotsFallBackToTheSampleAndBadRequestsAreRefused) {
    BROOKWISE_SKIP_WITHOUT_BASE_URL_OVERRIDE();
    // Uses EXPECT rather than ASSERT, because gtest's ASSERT macros return void and cannot be used
    // in a lambda that returns the URL.
    auto url = [&](const std::string& arguments) {
        auto run = widget(server.baseURL(), arguments + " --json");
        EXPECT_EQ(run.status, 0) << run.out;
        auto answer = Foundation::JSONSerialization::jsonObject(run.out.substr(run.out.find('{')));
        return text(answer.find("entries")->asArray()->front().find("url"));
    };
    EXPECT_EQ(url("snapshot --kind BrookwiseSpotWidget --family systemMedium --spot-id us-fl-keys"),
              "brookwise://zone/24.7/-81.1");
    // A snapshot of the spot whose timeline shows "Updating…" falls back to the sample and its
    // bare link, instead of waiting.
    EXPECT_EQ(url("snapshot --kind BrookwiseSpotWidget --family systemSmall --spot-id br-rj-guanabara"),
              "brookwise://");

    // A service address that is no URL leaves the widget without its spot, never without an answer.
    auto badBase = widget("not a url",
                          "timeline --kind BrookwiseSpotWidget --family systemSmall --spot-id us-fl-keys --json");
    ASSERT_EQ(badBase.status, 0) << badBase.out;
    // Without a usable base address the widget still exits 0, with the 3600-second delay of the
    // no-spot case.
    EXPECT_EQ(Foundation::JSONSerialization::jsonObject(badBase.out.substr(badBase.out.find('{')))
                  .find("reload")
                  ->find("delaySeconds")
                  ->asNumber(),
              3600);

    // An empty command line, an unknown verb, an unknown kind and a missing family are each
    // refused with status 64 before any answer is printed.
    for (const char* arguments :
         {"", "redraw --kind BrookwiseSpotWidget --family systemSmall",
          "timeline --kind OtherWidget --family systemSmall", "timeline --kind BrookwiseSpotWidget"})
        EXPECT_EQ(widget(server.baseURL(), arguments).status, 64) << arguments;
}

// The system receives a fishing trip's push and draws it; a record it cannot decode is not shown.
TEST_F(WidgetHostTest, ActivitiesAreDrawnFromPushedRecords) {
    // --now fixes the present: 1750000000 s, or 1750000000000 ms, is 3600000 ms after startedAt,
    // so the lock screen shows "1:00:00".
    const std::string trip =
        "activity --kind FishingSessionAttributes --attributes '{\"tripId\":\"t-1\"}' --now 1750000000 "
        "--json ";
    // A score of 87.5 is shown rounded as "88", and 12.34 km as "· 12.3 km".
    auto run = widget(server.baseURL(), trip +
                                            "--content '{\"score\":87.5,\"spotName\":\"Florida Keys\","
                                            "\"distanceKm\":12.34,\"startedAt\":1749996400000}'");
    ASSERT_EQ(run.status, 0) << run.out;
    auto answer = Foundation::JSONSerialization::jsonObject(run.out);
    EXPECT_EQ(text(answer.find("content")->find("spotName")), "Florida Keys");
    const auto* presentations = answer.find("presentations")->asArray();
    ASSERT_TRUE(presentations && presentations->size() == 5) << run.out;
    const char* names[] = {"lockScreen", "expanded", "compactLeading", "compactTrailing", "minimal"};
    for (std::size_t i = 0; i < 5; ++i) {
        const auto& p = (*presentations)[i];
        EXPECT_EQ(text(p.find("presentation")), names[i]);
        // Only the lock-screen presentation has a null link; the four others link to the bare app
        // address.
        EXPECT_EQ(text(p.find("url")), i == 0 ? "null" : "brookwise://");
    }
    auto lockScreen = (*presentations)[0].find("view")->debugDescription();
    for (const char* shown : {"88", "1:00:00", "\u00b7 12.3 km"})
        EXPECT_NE(lockScreen.find(shown), std::string::npos) << shown << "\n" << lockScreen;

    auto refused =
        widget(server.baseURL(), trip + "--content '{\"spotName\":null,\"distanceKm\":1,\"startedAt\":1}'");
    EXPECT_EQ(refused.status, 65);
    EXPECT_NE(refused.out.find("not shown"), std::string::npos) << refused.out;
}

}  // namespace
