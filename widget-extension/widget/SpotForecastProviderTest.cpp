/*
 * Drives SpotForecastProvider against a loopback forecast service fixture. Each test scripts the
 * service's answer per spot id, then checks the entries, the reload delays and how many requests
 * were made. A manual clock held by the fixture fixes "now", so entry dates and delays compare
 * exactly.
 */
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Error.h"
#include "widget-extension/forecast-client/BrookwiseAPI.h"
#include "widget-extension/forecast-client/BrookwiseAPITestSupport.h"
#include "widget-extension/widget/SpotForecastProvider.h"

namespace {

using forecast_test::answer;
using forecast_test::reset;
using forecast_test::stalled;
using Foundation::Date;

// The zone link for the configured spot at 24.7, -81.1.
const char* kZone = "brookwise://zone/24.7/-81.1";

// A document for the fixture spot with one member replaced.
std::string documentWith(const std::string& member) {
    // The document's name, "Florida Keys (live)", differs from the configured "Keys (as chosen)",
    // so each check shows whether a name came from the document or from the configuration.
    return R"json({"spotId":"us-fl-keys","name":"Florida Keys (live)","country":"US","label":"Good",)json"
           R"json("updatedAt":"2025-06-01T05:30:00Z",)json" +
           member + "}";
}

class SpotForecastProviderTest : public forecast_test::LoopbackServiceTest {
  protected:
    // The configured spot, named unlike both the document and the sample entry.
    static SelectSpotIntent configured() {
        return SelectSpotIntent{SpotEntity{"us-fl-keys", "Keys (as chosen)", "US", 24.7, -81.1}};
    }
    // Country is expected to be "US" exactly when a name is present; the no-spot entry has
    // neither.
    static void expectEntry(const SpotTimelineEntry& entry, std::optional<std::string> name,
                            std::optional<double> score, std::optional<std::string> subtitle,
                            const char* link) {
        EXPECT_EQ(entry.spotName, name);
        EXPECT_EQ(entry.country, name ? std::optional<std::string>("US") : std::nullopt);
        EXPECT_EQ(entry.score, score);
        EXPECT_EQ(entry.subtitle, subtitle);
        EXPECT_EQ(entry.deepLink.absoluteString(), link);
    }
    // The timeline's one entry, made now, and its reload delay.
    std::pair<SpotTimelineEntry, double> timelineOf(const SelectSpotIntent& configuration) {
        // The manual clock does not move during the call, so the entry date equals now and the
        // delay is exact.
        auto timeline = provider.timeline(configuration, context);
        EXPECT_EQ(timeline.entries.size(), 1u);
        EXPECT_EQ(timeline.policy.kind, WidgetKit::TimelineReloadPolicy::Kind::after);
        EXPECT_EQ(timeline.entries.front().date, Date::now());
        return {timeline.entries.front(), timeline.policy.date.timeIntervalSince(Date::now())};
    }

    // The clock starts at 1,750,000,000 s; scopedClock installs it for the fixture's lifetime.
    std::shared_ptr<Foundation::ManualClock> clock =
        std::make_shared<Foundation::ManualClock>(1'750'000'000.0);
    Foundation::ScopedClock scopedClock{clock};
    SpotForecastProvider provider;
    WidgetKit::TimelineProviderContext context;
};

// The empty request log shows that the placeholder makes no network call.
TEST_F(SpotForecastProviderTest, PlaceholderIsTheSampleEntryWithoutARequest) {
    auto entry = provider.placeholder(context);
    expectEntry(entry, "Florida Keys", 81, "06:00\u201309:00", "brookwise://");
    EXPECT_EQ(entry.date, Date::now());
    EXPECT_TRUE(server.requests().empty());
}

// The timeline is empty and retries in 3600 s, while the snapshot shows the sample; neither sends
// a request.
TEST_F(SpotForecastProviderTest, WithoutASpotTheTimelineAsksAgainInAnHour) {
    auto [entry, delay] = timelineOf(SelectSpotIntent{});
    expectEntry(entry, std::nullopt, std::nullopt, std::nullopt, "brookwise://");
    EXPECT_EQ(delay, 3600);
    expectEntry(provider.snapshot(SelectSpotIntent{}, context), "Florida Keys", 81, "06:00\u201309:00",
                "brookwise://");
    EXPECT_TRUE(server.requests().empty());
}

// Without a script, the fixture answers "us-fl-keys" ready. Two requests show that timeline and
// snapshot each fetch on their own.
TEST_F(SpotForecastProviderTest, AReadyForecastShowsTheDocumentForHalfAnHour) {
    auto [entry, delay] = timelineOf(configured());
    expectEntry(entry, "Florida Keys", 81, "06:00\u201309:00", kZone);
    EXPECT_EQ(delay, 1800);
    auto snapshot = provider.snapshot(configured(), context);
    expectEntry(snapshot, "Florida Keys", 81, "06:00\u201309:00", kZone);
    EXPECT_EQ(server.requests().size(), 2u);
}

// The score 55.5 is kept unrounded. "…T19:45" has exactly five characters after the "T", enough
// for a clock time. An end without "T", or a start of "06:00" with no "T", drops the subtitle.
TEST_F(SpotForecastProviderTest, ReadyEntriesTakeNameScoreAndWindowFromTheDocument) {
    const struct {
        std::string member;
        std::optional<double> score;
        std::optional<std::string> subtitle;
    } cases[] = {
        {R"("score":55.5,"best":{"startLocal":"2025-06-01T17:30:00","endLocal":"2025-06-01T19:45"})", 55.5,
         "17:30\u201319:45"},
        {R"("score":null,"best":null)", std::nullopt, std::nullopt},
        {R"("score":93)", 93, std::nullopt},
        {R"("score":93,"best":{"startLocal":"2025-06-01T04:30:00","endLocal":"2025-06-01"})", 93,
         std::nullopt},
        {R"("score":93,"best":{"startLocal":"06:00","endLocal":"2025-06-01T09:00:00"})", 93, std::nullopt},
    };
    for (const auto& c : cases) {
        server.scriptForecast("us-fl-keys", answer(200, documentWith(c.member)));
        SCOPED_TRACE(c.member);
        auto [entry, delay] = timelineOf(configured());
        expectEntry(entry, "Florida Keys (live)", c.score, c.subtitle, kZone);
        EXPECT_EQ(delay, 1800);
        expectEntry(provider.snapshot(configured(), context), "Florida Keys (live)", c.score, c.subtitle,
                    kZone);
    }
}

// Each case keeps the configured name with no score. Only a 202 counts as warming and retries in
// 60 s. Error statuses, a body that does not decode and a reset connection all retry in 900 s,
// while the snapshot shows the sample.
TEST_F(SpotForecastProviderTest, WarmingAndFailuresKeepTheChosenSpotAndRetrySooner) {
    const struct {
        const char* what;
        ForecastService::Script script;
        const char* subtitle;
        double delay;
    } cases[] = {
        {"warming", answer(202, documentWith(R"("score":81)")), "Updating\u2026", 60},
        {"server error", answer(500), "Open app to refresh", 900},
        {"not found", answer(404), "Open app to refresh", 900},
        {"empty body", answer(200, ""), "Open app to refresh", 900},
        {"no label", answer(200, R"({"spotId":"us-fl-keys","name":"N","country":"US","updatedAt":"x"})"),
         "Open app to refresh", 900},
        {"invalid UTF-8",
         answer(200,
                "{\"spotId\":\"us-fl-keys\",\"name\":\"Flo\xc3(rida\",\"country\":\"US\",\"label\":\"Good\","
                "\"updatedAt\":\"x\"}"),
         "Open app to refresh", 900},
        {"score out of range", answer(200, documentWith(R"("score":1e400)")), "Open app to refresh", 900},
        {"html", answer(200, "<html>maintenance</html>", "text/html"), "Open app to refresh", 900},
        {"connection reset", reset(), "Open app to refresh", 900},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.scriptForecast("us-fl-keys", c.script);
        auto [entry, delay] = timelineOf(configured());
        expectEntry(entry, "Keys (as chosen)", std::nullopt, c.subtitle, kZone);
        EXPECT_EQ(delay, c.delay);
        expectEntry(provider.snapshot(configured(), context), "Florida Keys", 81, "06:00\u201309:00",
                    "brookwise://");
    }
}

// A stalled answer and a stopped service both end as request failures: the configured name, the
// refresh subtitle and 900 s.
TEST_F(SpotForecastProviderTest, AStalledOrMissingServiceEndsInTheFailureEntry) {
    useImpatientSession();
    server.scriptForecast("us-fl-keys", stalled());
    auto [stalled, stalledDelay] = timelineOf(configured());
    expectEntry(stalled, "Keys (as chosen)", std::nullopt, "Open app to refresh", kZone);
    EXPECT_EQ(stalledDelay, 900);

    server.stop();
    auto [missing, missingDelay] = timelineOf(configured());
    expectEntry(missing, "Keys (as chosen)", std::nullopt, "Open app to refresh", kZone);
    EXPECT_EQ(missingDelay, 900);
}

// Twelve calls run on the task pool, four per spot. Each answer must match its own spot by i % 3,
// showing that overlapping calls do not mix results.
TEST_F(SpotForecastProviderTest, OverlappingCallsAnswerEachOnItsOwn) {
    // The fixtures answer ready, warming (202) and failing (500) for these three spots.
    const SpotEntity spots[] = {{"us-fl-keys", "A", "US", 24.7, -81.1},
                                {"br-rj-guanabara", "B", "BR", -22.82, -43.15},
                                {"no-nl-lofoten", "C", "NO", 68.23, 14.56}};
    const char* subtitles[] = {"06:00\u201309:00", "Updating\u2026", "Open app to refresh"};
    std::vector<std::future<SpotTimelineEntry>> answers;
    for (int i = 0; i < 12; ++i) {
        answers.push_back(Foundation::runOnTaskPool([this, spot = spots[i % 3]] {
            return provider.timeline(SelectSpotIntent{spot}, context).entries.front();
        }));
    }
    for (int i = 0; i < 12; ++i) EXPECT_EQ(answers[i].get().subtitle, subtitles[i % 3]) << i;
}

// A preview snapshot shows the sample even for a configured spot, without a request.
TEST_F(SpotForecastProviderTest, APreviewSnapshotIsTheSampleWithoutARequest) {
    context.isPreview = true;
    expectEntry(provider.snapshot(configured(), context), "Florida Keys", 81, "06:00\u201309:00",
                "brookwise://");
    EXPECT_TRUE(server.requests().empty());
}

// makeEntry returns nullopt for a 202 and throws the URLError of a 500, leaving the provider to
// choose the entry.
TEST_F(SpotForecastProviderTest, MakeEntryPassesWarmingAndFailuresOn) {
    SpotEntity spot = *configured().spot;
    server.scriptForecast("us-fl-keys", answer(202));
    EXPECT_FALSE(makeEntry(spot));
    server.scriptForecast("us-fl-keys", answer(500));
    EXPECT_THROW(makeEntry(spot), Foundation::URLError);
}

}  // namespace
