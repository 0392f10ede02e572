/*
 * Checks the bundle's widget list and drives a WidgetHost, fed with each widget's configuration,
 * through command-line style arguments. The spot widget is run without a spot, with a known spot
 * id and with an unknown one, against a local forecast service.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "devtools/forecast-service/ForecastService.h"
#include "platform/widgetkit/ActivityConfiguration.h"
#include "platform/widgetkit/WidgetHost.h"
#include "widget-extension/forecast-client/BrookwiseAPI.h"
#include "widget-extension/widget/BrookwiseWidgetBundle.h"

namespace {

using WidgetKit::WidgetFamily;

// Holds the host's exit status and what it wrote to each stream.
struct Result {
    int status;
    std::string out, err;
};

// Runs the host in-process over the bundle's configurations, capturing its output in string
// streams.
Result runHost(const std::vector<std::string>& arguments) {
    std::vector<WidgetKit::WidgetConfiguration> configurations;
    for (auto& widget : BrookwiseWidgetBundle().body()) configurations.push_back(widget.body());
    std::ostringstream out, err;
    int status = WidgetKit::WidgetHost(configurations).run(arguments, out, err);
    return {status, out.str(), err.str()};
}

// Each activity's kind is its attributes type name; it has an activity part and no timelines.
TEST(BrookwiseWidgetBundleTest, ListsTheSpotWidgetThenTheThreeActivities) {
    auto widgets = BrookwiseWidgetBundle().body();
    ASSERT_EQ(widgets.size(), 4u);
    const char* activities[] = {"FishingSessionAttributes", "GoldenWindowAttributes", "EarSessionAttributes"};
    for (std::size_t i = 1; i < widgets.size(); ++i) {
        auto activity = widgets[i].body();
        EXPECT_EQ(activity.kind(), activities[i - 1]);
        EXPECT_NE(activity.activity(), nullptr);
        EXPECT_EQ(activity.timelines(), nullptr);
    }

    // The spot widget has timelines and no activity, and its one entity parameter is "spot".
    auto configuration = widgets[0].body();
    EXPECT_EQ(configuration.activity(), nullptr);
    EXPECT_EQ(configuration.kind(), "BrookwiseSpotWidget");
    EXPECT_EQ(configuration.configurationDisplayName(),
              Foundation::LocalizedStringResource("Fishing Forecast"));
    EXPECT_EQ(
        configuration.description(),
        Foundation::LocalizedStringResource("Live 0–100 bite score and today's best window for your spot."));
    EXPECT_EQ(
        configuration.supportedFamilies(),
        (std::vector<WidgetFamily>{WidgetFamily::systemSmall, WidgetFamily::systemMedium,
                                   WidgetFamily::accessoryCircular, WidgetFamily::accessoryRectangular}));
    ASSERT_NE(configuration.timelines(), nullptr);
    EXPECT_EQ(configuration.timelines()->entityParameters(), std::vector<std::string>{"spot"});
}

// The clock is fixed at 1,750,000,000 s. Without a spot, the entry carries only the bare app link
// and "No score", and it asks again 3600 s later. The background values are the brand navy's.
TEST(BrookwiseWidgetBundleTest, HostDrawsTheTimelineOfAWidgetWithoutASpot) {
    Foundation::ScopedClock clock(std::make_shared<Foundation::ManualClock>(1'750'000'000.0));
    auto result = runHost({"timeline", "--kind", "BrookwiseSpotWidget", "--family", "accessoryRectangular"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "timeline of BrookwiseSpotWidget, family accessoryRectangular\n"
              "entry 1 of 1\n"
              "date: 2025-06-15T15:06:40Z\n"
              "url: brookwise://\n"
              "view:\n"
              "  Group\n"
              "    .widgetURL(url: \"brookwise://\")\n"
              "    .containerBackground(placement: widget, alignment: center, style: sRGB(0.039, 0.086, "
              "0.157, 1))\n"
              "    VStack(alignment: leading, spacing: 1)\n"
              "      Text(verbatim: \"Brookwise\")\n"
              "        .font(system(size: 13, weight: semibold, design: default, monospacedDigit: false))\n"
              "        .lineLimit(1)\n"
              "      HStack(alignment: center, spacing: 4)\n"
              "        Text(key: \"No score\", arguments: [], text: \"No score\")\n"
              "          .font(system(size: 12, weight: bold, design: default, monospacedDigit: false))\n"
              "reload: after 2025-06-15T16:06:40Z (in 3600 s)\n");
}

// The host finds the stored spot again through the spot query, as the system does.
TEST(BrookwiseWidgetBundleTest, HostResolvesTheStoredSpotThroughItsQuery) {
    // The API's base URL points at the local service for these runs and is cleared afterwards, so
    // later tests go back to the usual base URL.
    ForecastService::Server service;
    service.start();
    BrookwiseAPI::setBaseURLForTesting(service.baseURL());

    // "us-fl-keys" is found through the spot query. Its zone link comes from the stored latitude
    // and longitude, and a ready forecast reloads after 1800 s.
    auto found = runHost({"timeline", "--kind", "BrookwiseSpotWidget", "--family", "systemMedium",
                          "--spot-id", "us-fl-keys", "--json"});
    auto missing = runHost({"snapshot", "--kind", "BrookwiseSpotWidget", "--family", "accessoryCircular",
                            "--spot-id", "xx-nowhere"});
    // Clearing the log here leaves only what the placeholder run requested.
    service.clearRequests();
    auto placeholder = runHost({"placeholder", "--kind", "BrookwiseSpotWidget", "--family", "systemSmall",
                                "--spot-id", "us-fl-keys"});
    BrookwiseAPI::setBaseURLForTesting(std::nullopt);

    // A placeholder comes before any configuration: nothing is looked up for it.
    EXPECT_EQ(placeholder.status, 0) << placeholder.err;
    EXPECT_TRUE(service.requests().empty());

    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.err, "");
    // The link comes from the stored spot's coordinates, not from the document.
    EXPECT_NE(found.out.find("\"url\": \"brookwise://zone/24.7/-81.1\""), std::string::npos) << found.out;
    EXPECT_NE(found.out.find("\"verbatim\": \"Florida Keys\""), std::string::npos);
    EXPECT_NE(found.out.find("\"delaySeconds\": 1800"), std::string::npos);

    // An id the service does not know leaves the widget without a spot: the snapshot is the sample entry.
    EXPECT_EQ(missing.status, 0);
    // The host reports the unknown id on the error stream but still succeeds. With the spot empty,
    // the snapshot is the sample entry, score 81 and bare link.
    EXPECT_EQ(missing.err,
              "no entity found for spot id \"xx-nowhere\": the configuration leaves spot empty\n");
    EXPECT_NE(missing.out.find("url: brookwise://\n"), std::string::npos) << missing.out;
    EXPECT_NE(missing.out.find("Text(verbatim: \"81\")"), std::string::npos);
}

}  // namespace
