/*
 * End-to-end tests that run the built BrookwiseWatch executable with command-line steps and check
 * its report. `watch` runs one command line through test_process::run with standard error
 * discarded, and parses standard output as JSON when --json appears in the arguments. `steps`,
 * `phone` and `screen` pull the per-step records out of that document. Record 0 is the launch, and
 * each later record follows one step, holding its title, what reached the phone and the dumped
 * screen.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/JSON.h"
#include "platform/foundation/Value.h"
#include "tests/TestProcess.h"

namespace {

using Foundation::Value;

// The process result plus the parsed report; json stays default-constructed when --json was not
// asked for or nothing was printed.
struct Run : test_process::Run {
    Value json;
};

// Runs BrookwiseWatch with the arguments (shell words) as a person would; with --json, reads its answer.
Run watch(const std::string& arguments) {
    // BROOKWISE_WATCH and " " join as adjacent string literals before the std::string additions;
    // `{}` leaves json empty until the check below fills it.
    Run run{test_process::run(BROOKWISE_WATCH " " + arguments + " 2>/dev/null"), {}};
    // A plain substring search, so "--json" inside a quoted value also triggers parsing; empty
    // output, as after a usage error with exit 64, is never parsed.
    if (arguments.find("--json") != std::string::npos && !run.out.empty()) {
        run.json = Foundation::JSONSerialization::jsonObject(run.out);
    }
    return run;
}

// Returns the shared empty array when the report has no "steps" array, so size() and loops need no
// checks; `.at()` on the result still throws for a missing step, failing the test.
const Foundation::Array& steps(const Run& run) {
    static const Foundation::Array none;
    auto found = run.json.find("steps");
    return found && found->asArray() ? *found->asArray() : none;
}

// What reached the phone at each step, as "kind body".
std::vector<std::string> phone(const Run& run) {
    // One string per step, with received items joined by " | "; a step where nothing reached the
    // phone gives "", which is why the first test's expected vector holds empty strings.
    std::vector<std::string> out;
    for (auto& step : steps(run)) {
        std::string line;
        for (auto& received : *step.find("phone")->asArray())
            line += (line.empty() ? "" : " | ") + *received.find("kind")->asString() + " " +
                    received.find("body")->debugDescription();
        out.push_back(line);
    }
    return out;
}

std::string screen(const Run& run, std::size_t step) {
    // `.at()` throws std::out_of_range for a step past the end, so asking for a step the run never
    // reached fails the test instead of reading past the array.
    return steps(run).at(step).find("screen")->debugDescription();
}

// Single-quoted so the shell hands the whole JSON to --context as one word. peakTs is 1830 s after
// the --now of 1750000000 used below, 30.5 minutes, which the test expects on screen as "Bite in
// 30m"; the score 89.6 is expected as "90".
const std::string tripContext =
    R"('{"currentZoneScore": 89.6, "currentZoneName": "Bodega Bay", "activeTrip": true,
         "updatedAt": 1749999988000, "nextBiteWindow": {"peakTs": 1750001830000, "peakScore": 91}}')";

// Seven records: launch, context, the End trip tap (sent as an immediate message while reachable),
// going unreachable, then three SOS presses. Only the last press, held the default 2 s without
// sliding, sends, and it goes as queued userInfo; the 1.4 s press and the 12-point slide send
// nothing.
TEST(BrookwiseWatchTest, TheMainScreenFollowsThePhoneAndItsTripControlsReachIt) {
    auto run =
        watch("--json --now 1750000000 --context " + tripContext +
              " --tap 'End trip' --unreachable --long-press SOS --duration 1.4 --long-press SOS --slide 12"
              " --long-press SOS");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(phone(run), (std::vector<std::string>{"", "", R"(message {"type":"END_TRIP"})", "", "", "",
                                                    R"(userInfo {"type":"SOS_REQUESTED"})"}));
    // At launch no context has arrived yet, so record 0 shows the prompt to open the phone app.
    EXPECT_NE(screen(run, 0).find("Open the app on your iPhone to sync today's verdict."), std::string::npos);
    for (const char* shown : {"\"90\"", "Bodega Bay", "Bite in 30m", "12 seconds", "hold for SOS"})
        EXPECT_NE(screen(run, 1).find(shown), std::string::npos) << shown;
    // Record 4 is the 1.4 s press; main.cpp writes the numbers through UI::numberText and appends
    // ": nothing happens" when the press is ignored.
    EXPECT_EQ(*steps(run).at(4).find("step")->asString(),
              "long press \"SOS\" for 1.4 s, sliding 0 points: nothing happens");
}

TEST(BrookwiseWatchTest, SampleDataModeNeedsTheExactLaunchArgumentAndSendsNothing) {
    // SCREENSHOT_MODE does not start with "--", so main passes it on as a launch argument; the
    // context sent alongside must not replace the sample data.
    auto sample = watch("--json SCREENSHOT_MODE --context '{\"currentZoneName\": \"Elsewhere\"}'");
    ASSERT_EQ(sample.status, 0) << sample.out;
    for (const char* shown : {"\"84\"", "Bodega Bay", "Bite in 46m"})
        EXPECT_NE(screen(sample, 1).find(shown), std::string::npos) << shown;
    EXPECT_EQ(screen(sample, 1).find("Elsewhere"), std::string::npos) << "the session never activates";
    EXPECT_EQ(screen(sample, 1).find("hold for SOS"), std::string::npos);

    // Only the exact word counts: a lowercase spelling or one with "=1" falls back to the normal
    // launch screen.
    for (const char* other : {"screenshot_mode", "SCREENSHOT_MODE=1"}) {
        auto run = watch(std::string("--json ") + other);
        ASSERT_EQ(run.status, 0) << other;
        EXPECT_NE(screen(run, 0).find("Open the app on your iPhone"), std::string::npos) << other;
    }
}

TEST(BrookwiseWatchTest, WadeModeSendsAReadingAtMostEveryTenSeconds) {
    // Records: 0 launch, 1 submerged, 2 depth 1.3, 3 temperature 14.2, 4 wait 9.9, 5 temperature
    // 14.4, 6 wait 0.2, 7 no depth, 8 temperature 14.3, 9 sensor error.
    auto run = watch(
        "wade-mode --json --now 1750000000 --submerged --depth 1.3 --temperature 14.2 --advance 9.9"
        " --temperature 14.4 --advance 0.2 --no-depth --temperature 14.3 --sensor-error");
    ASSERT_EQ(run.status, 0) << run.out;
    // Which steps sent a reading, and what it held.
    std::vector<std::size_t> sentAt;
    for (std::size_t i = 0; i < steps(run).size(); ++i) {
        const auto& received = *steps(run)[i].find("phone")->asArray();
        if (received.empty()) continue;
        sentAt.push_back(i);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(*received[0].find("kind")->asString(), "message");
        const Value& body = *received[0].find("body");
        EXPECT_EQ(*body.find("type")->asString(), "WATER_READING");
        // Record 3 sends at the start time; by record 8 the clock has skipped 9.9 + 0.2 = 10.1 s,
        // so ts ≈ 1750000010100 ms. The 5000 ms tolerance absorbs the real time the run takes,
        // since the watch clock also runs at the system's speed.
        EXPECT_NEAR(*body.find("ts")->asNumber(), (1750000000 + (i == 3 ? 0 : 10.1)) * 1000, 5000);
        EXPECT_NEAR(*body.find("tempC")->asNumber(), i == 3 ? 14.2 : 14.3, 1e-9);
        if (i == 3) {
            EXPECT_NEAR(*body.find("depthM")->asNumber(), 1.3, 1e-9);
        } else {
            // The --no-depth measurement at record 7 comes before record 8's reading, so that
            // reading carries no depthM key at all.
            EXPECT_EQ(body.find("depthM"), nullptr);
        }
    }
    EXPECT_EQ(sentAt, (std::vector<std::size_t>{3, 8}));
    EXPECT_NE(screen(run, 0).find("Dip your wrist"), std::string::npos);
    // At record 5 only 9.9 s have passed since the last reading, so 14.4 is shown but nothing is
    // sent.
    EXPECT_NE(screen(run, 5).find("14.4°"), std::string::npos) << "shown though not sent";
    EXPECT_NE(screen(run, 9).find("Water sensor unavailable"), std::string::npos);
}

TEST(BrookwiseWatchTest, ABadCommandLineOrAMissingControlIsReported) {
    // Each of these fails in parse, before any WatchHost exists, so they exit 64. The --link pairs
    // fail on the link rule, not on the missing socket. "--temperature 3" fails without wade-mode,
    // "--duration 2" without a preceding --long-press. The numbers fail in from_chars or on the
    // finiteness check.
    for (const char* arguments :
         {"--bogus", "--temperature 3", "--duration 2", "--context", "--now soon", "--advance nan", "--now 0x10",
          "--now inf", "--now 1e400", "--now ' 5'", "--now 5s", "--now +5", "--link", "--link a --link b",
          "--now 1e-400", "--link /nowhere --context '{}'", "--link /nowhere --unreachable"})
        EXPECT_EQ(watch(arguments).status, 64) << arguments;
    // Numbers are decimal, whole and finite; the tiniest (subnormal) ones are numbers too, though not one that
    // rounds to nothing.
    for (const char* arguments : {"wade-mode --depth 4.9e-324", "--now -0", "--advance .5"})
        EXPECT_EQ(watch(arguments).status, 0) << arguments;
    // "[1]" is valid JSON but no object; the context step fails, so the exit status is 1, not the
    // usage error 64.
    EXPECT_EQ(watch("--context '[1]'").status, 1);
    // Without a context the launch screen shows no "End trip" control, so the tap misses and the
    // run ends with status 1.
    auto run = watch("--json --tap 'End trip'");
    EXPECT_EQ(run.status, 1);
    // Printer's destructor still writes the JSON document, here with the launch and the failed
    // tap.
    EXPECT_EQ(steps(run).size(), 2u) << "the screen is still printed";
}

TEST(BrookwiseWatchTest, ANonFiniteValueItSentIsPrintedAsSent) {
    // A clock this far ahead makes the reading's time (milliseconds) infinite.
    auto run = watch("wade-mode --now 1e306 --temperature 14.2");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find(R"(phone received message {"tempC":14.2,"ts":inf,"type":"WATER_READING"})"),
              std::string::npos)
        << run.out;
    auto json = watch("wade-mode --json --now 1e306 --temperature 14.2");
    ASSERT_EQ(json.status, 0);
    // Record 1 is the temperature step that sent the reading; the "inf" text arrives as a string
    // Value, not a number.
    EXPECT_EQ(*steps(json).at(1).find("phone")->asArray()->at(0).find("body")->find("ts"), Value("inf"));
}

}  // namespace
