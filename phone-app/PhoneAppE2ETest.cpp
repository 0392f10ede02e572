// Runs the built Brookwise app the way a person would: command-line arguments from the stand-in system, the
// script console on standard input, and what it prints on standard output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/TestProcess.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::vector<std::string> lines;
};

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class PhoneAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_ =
            fs::temp_directory_path() /
            ("brookwise-e2e-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(scratch_);
        fs::create_directories(scratch_);
    }
    void TearDown() override { fs::remove_all(scratch_); }

    Outcome launch(const std::vector<std::string>& arguments, const std::string& input = "") {
        auto inputFile = scratch_ / "stdin";
        std::ofstream(inputFile) << input;
        std::string command = quoted(BROOKWISE_APP);
        // Appended, not " " + text: g++ 12 at -O3 takes that for an overlapping copy (a -Wrestrict false alarm).
        for (auto& a : arguments) command.append(" ").append(quoted(a));
        command += " < " + quoted(inputFile.string()) + " 2>" + quoted((scratch_ / "stderr").string());
        auto process = test_process::run(command);
        Outcome result;
        result.status = process.status;
        std::string line;
        for (char c : process.out) {
            if (c == '\n') {
                result.lines.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        if (!line.empty()) result.lines.push_back(line);
        return result;
    }

    static std::string launchLine(const std::string& bundle) {
        return "runtime started: module \"main\", " + bundle + ", window (0, 0, 393, 852)";
    }
    static std::string shippedBundle() {
        return "bundle file://" + fs::path(BROOKWISE_APP).parent_path().string() + "/main.jsbundle";
    }

    fs::path scratch_;
};

TEST_F(PhoneAppTest, LaunchesWithTheShippedBundleAndAnswersEachDeliveryInOrder) {
    auto run =
        launch({"--open-url", "brookwise://zone/25.0/-80.5", "--continue-activity",
                "NSUserActivityTypeBrowsingWeb:https://brookwise.app/spot/us-fl-keys", "--continue-activity",
                "com.brookwise.trip", "--open-url", "brookwise://ear-live", "--open-url", ""});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.lines,
              (std::vector<std::string>{
                  launchLine(shippedBundle()),
                  "open-url brookwise://zone/25.0/-80.5 -> handled by linking manager",
                  "continue-activity NSUserActivityTypeBrowsingWeb https://brookwise.app/spot/us-fl-keys "
                  "-> handled by linking manager",
                  "continue-activity com.brookwise.trip -> not handled",
                  "open-url brookwise://ear-live -> handled by linking manager",
                  "open-url  -> not a URL",
              }));
}

TEST_F(PhoneAppTest, ABundleFolderWithoutTheBundleGivesNoBundleAndNobodyTakesLinks) {
    auto run = launch({"--bundle", scratch_.string(), "--open-url", "brookwise://ear-live"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.lines, (std::vector<std::string>{launchLine("no bundle"),
                                                   "open-url brookwise://ear-live -> not handled"}));
}

TEST_F(PhoneAppTest, ScriptConsoleAnswersEachLineAndEndsWhenInputCloses) {
    auto run = launch({"--script-console", "--open-url", "brookwise://ear-live"},
                      "{\"call\":\"Nowhere.ping\",\"args\":[1],\"id\":7}\n"
                      "not json\n"
                      "\n"
                      "{\"call\":\"ping\"}\n"
                      "{\"constants\":\"Nowhere\"}\n");
    EXPECT_EQ(run.status, 0);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.front(), launchLine(shippedBundle()));
    // The console and the system's deliveries run side by side, and promises settle when they settle: only a
    // link is sure to reach the script before the system prints its answer.
    auto position = [&](const std::string& line) {
        return std::find(run.lines.begin(), run.lines.end(), line) - run.lines.begin();
    };
    EXPECT_LT(position("{\"url\":\"brookwise://ear-live\"}"),
              position("open-url brookwise://ear-live -> handled by linking manager"));
    std::vector<std::string> rest(run.lines.begin() + 1, run.lines.end());
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(rest, (std::vector<std::string>{
                        "open-url brookwise://ear-live -> handled by linking manager",
                        "{\"call\":\"Nowhere.ping\",\"id\":7,\"reject\":{\"code\":\"E_NO_MODULE\","
                        "\"message\":\"No native module named Nowhere\"}}",
                        "{\"constants\":\"Nowhere\",\"error\":\"No native module named Nowhere\"}",
                        "{\"error\":\"expected {\\\"call\\\":\\\"Module.function\\\",\\\"args\\\":[...]}\","
                        "\"line\":\"{\\\"call\\\":\\\"ping\\\"}\"}",
                        "{\"error\":\"not JSON\",\"line\":\"not json\"}",
                        "{\"url\":\"brookwise://ear-live\"}",
                    }));
}

using test_process::Child;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(PhoneAppTest, ScriptConsoleDrivesTheWatchLinkOfAPairedWatchWithoutItsApp) {
    // A conversation, not a script fed at once: the flags read true only once the activation that the first
    // call starts has completed, so the rest is sent after its events are in.
    Child app({BROOKWISE_APP, "--script-console", "--watch", "paired,installed"}, scratch_ / "stderr");
    ASSERT_TRUE(app.started());
    EXPECT_EQ(app.readLines(1), std::vector<std::string>{launchLine(shippedBundle())});
    app.send(
        "{\"constants\":\"WatchLink\"}\n"
        "{\"call\":\"WatchLink.sendFile\",\"args\":[\"\",null],\"id\":1}\n"
        "{\"call\":\"WatchLink.getApplicationContext\",\"id\":2}\n");
    auto first = app.readLines(7);
    // The outcome of the call that activates the session may come before, between or after its events.
    std::vector<std::string> events;
    std::copy_if(first.begin(), first.end(), std::back_inserter(events),
                 [](auto& line) { return line.starts_with("{\"event\":"); });
    std::erase_if(first, [](auto& line) { return line.starts_with("{\"event\":"); });
    EXPECT_EQ(first, (std::vector<std::string>{
                         "{\"constants\":\"WatchLink\",\"value\":{\"isSupported\":true}}",
                         "{\"call\":\"WatchLink.sendFile\",\"id\":1,\"reject\":{\"code\":\"111\","
                         "\"message\":\"Init File Transfer failed\"}}",
                         "{\"call\":\"WatchLink.getApplicationContext\",\"id\":2,\"resolve\":{}}",
                     }));
    // No watch app runs on the watch, so it is not reachable.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "{\"event\":\"WatchLink.sessionStatus\",\"body\":{\"active\":true,\"error\":null}}",
                          "{\"event\":\"WatchLink.installedState\",\"body\":{\"state\":true}}",
                          "{\"event\":\"WatchLink.pairedState\",\"body\":{\"state\":true}}",
                          "{\"event\":\"WatchLink.reachableState\",\"body\":{\"state\":false}}",
                      }));

    app.send(
        "{\"call\":\"WatchLink.isPaired\",\"id\":3}\n"
        "{\"call\":\"WatchLink.isReachable\",\"id\":4}\n"
        "{\"call\":\"WatchLink.getActivationState\",\"id\":5}\n"
        "{\"call\":\"WatchLink.updateApplicationContext\",\"args\":[{\"currentZoneScore\":72,"
        "\"currentZoneName\":\"Bodega Bay\"}],\"id\":6}\n"
        "{\"call\":\"WatchLink.getApplicationContext\",\"id\":7}\n"
        "{\"call\":\"WatchLink.sendMessage\",\"args\":[{\"type\":\"PING\"}],\"id\":8}\n"
        "{\"call\":\"WatchLink.sendFile\",\"args\":[\"file:///tmp/catch.jpg\",{\"kg\":2.5}],\"id\":9}\n"
        "{\"call\":\"WatchLink.getCurrentFileTransfers\",\"id\":10}\n");
    app.closeInput();
    auto rest = app.readLines(SIZE_MAX);  // to the end of the output
    EXPECT_EQ(rest,
              (std::vector<std::string>{
                  "{\"call\":\"WatchLink.isPaired\",\"id\":3,\"resolve\":true}",
                  "{\"call\":\"WatchLink.isReachable\",\"id\":4,\"resolve\":false}",
                  "{\"call\":\"WatchLink.getActivationState\",\"id\":5,\"resolve\":2}",
                  "{\"call\":\"WatchLink.updateApplicationContext\",\"id\":6,\"resolve\":null}",
                  "{\"call\":\"WatchLink.getApplicationContext\",\"id\":7,\"resolve\":{\"currentZoneName\":"
                  "\"Bodega Bay\",\"currentZoneScore\":72}}",
                  "{\"call\":\"WatchLink.sendMessage\",\"id\":8,\"resolve\":null}",
                  "{\"call\":\"WatchLink.sendFile\",\"id\":9,\"resolve\":null}",
                  // The file waits for the watch app; the record keeps its fields' order.
                  "{\"call\":\"WatchLink.getCurrentFileTransfers\",\"id\":10,\"resolve\":[{\"uri\":"
                  "\"file:///tmp/catch.jpg\",\"process\":0,\"transferring\":true,\"paused\":false}]}",
              }));
    EXPECT_EQ(app.wait(), 0);
}

TEST_F(PhoneAppTest, TheConsoleWaitsForTheEventsThatFollowItsLastCall) {
    auto run = launch({"--script-console", "--watch", "paired"}, "{\"call\":\"WatchLink.isReachable\",\"id\":1}\n");
    EXPECT_EQ(run.status, 0);
    std::vector<std::string> events;
    std::copy_if(run.lines.begin(), run.lines.end(), std::back_inserter(events),
                 [](auto& line) { return line.starts_with("{\"event\":"); });
    EXPECT_EQ(events.size(), 4u) << "sessionStatus and the three states";
}

TEST_F(PhoneAppTest, ABadSystemOptionIsRefusedWithUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {"--open-url"},
        {"--watch"},
        {"--watch", ""},
        {"--watch", "paired", "--watch", "installed"},
        {"--watch", "paired,installed,reachable"},
        {"--watch", "paired,bogus"},
        {"--audio-source", "loud"},
        {"--audio-source"},
        {"--audio-inputs", "builtin,cassette"},
        {"--link"},
        {"--link", "a", "--link", "b"},
        {"--watch", "paired", "--link", (scratch_ / "s").string()},
        {"--bundle", "a", "--bundle", "b"},
    };
    for (const auto& arguments : cases) {
        std::string shown;
        for (auto& a : arguments) shown += a + " ";
        auto run = launch(arguments);
        EXPECT_EQ(run.status, 64) << shown;
        EXPECT_TRUE(run.lines.empty()) << shown;
        std::ifstream errors(scratch_ / "stderr");
        std::string message((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(message.starts_with("Brookwise: ")) << shown << message;
    }
    // Good values still launch.
    EXPECT_EQ(launch({"--audio-source", "tone", "--audio-inputs", "usb,builtin", "--watch", "paired"}).status, 0);
}

// The phone app and the watch app, two processes joined through the socket: what the script sends reaches the
// watch's screen, and the watch's trip controls and wade readings reach the script.
TEST_F(PhoneAppTest, ThePhoneAndTheWatchAppTalkThroughTheSocket) {
    auto socket = (scratch_ / "link").string();
    Child app({BROOKWISE_APP, "--script-console", "--link", socket}, scratch_ / "stderr");
    ASSERT_EQ(app.readLines(1), std::vector<std::string>{launchLine(shippedBundle())});
    struct stat status{};
    ASSERT_EQ(lstat(socket.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u) << "owner-only";

    Child watch({BROOKWISE_WATCH, "--link", socket, "--now", "1750000000"}, scratch_ / "watch-stderr");
    EXPECT_FALSE(watch.readUntil("== launch").empty());
    app.send("{\"call\":\"WatchLink.isReachable\",\"id\":1}\n");
    const std::string reachable = "{\"event\":\"WatchLink.reachableState\",\"body\":{\"state\":true}}";
    ASSERT_FALSE(app.readUntil(reachable).empty()) << "the watch app runs and its session is up";
    // Each end learns of the other on its own.
    ASSERT_FALSE(watch.readUntil("== the phone comes into reach").empty());

    app.send(
        "{\"call\":\"WatchLink.updateApplicationContext\",\"args\":[{\"currentZoneScore\":84,"
        "\"currentZoneName\":\"Bodega Bay\",\"activeTrip\":true}],\"id\":2}\n");
    EXPECT_FALSE(app.readUntil("{\"call\":\"WatchLink.updateApplicationContext\",\"id\":2,\"resolve\":null}").empty());
    auto screen = watch.readUntil("    Text(key: \"hold for SOS\", arguments: [], text: \"hold for SOS\")");
    ASSERT_FALSE(screen.empty());
    EXPECT_TRUE(std::count(screen.begin(), screen.end(), "== the phone's context arrives"));
    EXPECT_TRUE(std::any_of(screen.begin(), screen.end(), [](auto& l) { return contains(l, "\"Bodega Bay\""); }));

    watch.send("--tap \"End trip\"\n--long-press SOS\n");
    EXPECT_FALSE(app.readUntil("{\"event\":\"WatchLink.newMessage\",\"body\":{\"type\":\"END_TRIP\"}}").empty());
    EXPECT_FALSE(
        app.readUntil("{\"event\":\"WatchLink.newMessage\",\"body\":{\"type\":\"SOS_REQUESTED\"}}").empty());

    // A file crosses with its metadata, and the phone hears that the transfer ended.
    app.send("{\"call\":\"WatchLink.sendFile\",\"args\":[\"file:///tmp/catch.jpg\",{\"kg\":2.5,\"tags\":[\"pike\"]}],\"id\":3}\n");
    EXPECT_FALSE(app.readUntil("{\"event\":\"WatchLink.finishedFileTransfer\",\"body\":{\"uri\":\"file:///tmp/catch.jpg\","
                               "\"metadata\":{\"kg\":2.5,\"tags\":[\"pike\"]},\"error\":null}}")
                     .empty());

    watch.closeInput();
    EXPECT_EQ(watch.wait(), 0);
    EXPECT_FALSE(app.readUntil("{\"event\":\"WatchLink.reachableState\",\"body\":{\"state\":false}}").empty());

    // Wade mode in another launch of the watch app: its reading reaches the script too.
    Child wade({BROOKWISE_WATCH, "wade-mode", "--link", socket, "--now", "1750000000"}, scratch_ / "wade-stderr");
    ASSERT_FALSE(app.readUntil(reachable).empty());
    // The reading goes out as a message once the watch sees the phone.
    ASSERT_FALSE(wade.readUntil("== the phone comes into reach").empty());
    wade.send("--temperature 14.2\n");
    auto reading = app.readUntil([](const std::string& line) { return contains(line, "WATER_READING"); });
    ASSERT_FALSE(reading.empty());
    EXPECT_TRUE(reading.back().starts_with("{\"event\":\"WatchLink.newMessage\",\"body\":{\"tempC\":14.2,\"ts\":"))
        << reading.back();
    wade.closeInput();
    EXPECT_EQ(wade.wait(), 0);

    app.closeInput();
    app.readLines(SIZE_MAX);
    EXPECT_EQ(app.wait(), 0);
    EXPECT_NE(lstat(socket.c_str(), &status), 0) << "the phone removes its socket";
}

TEST_F(PhoneAppTest, AWatchKilledMidStreamBecomesUnreachableAndNothingHangs) {
    auto socket = (scratch_ / "link").string();
    Child app({BROOKWISE_APP, "--script-console", "--link", socket}, scratch_ / "stderr");
    ASSERT_EQ(app.readLines(1).size(), 1u);
    Child watch({BROOKWISE_WATCH, "--link", socket}, scratch_ / "watch-stderr");
    app.send("{\"call\":\"WatchLink.isReachable\",\"id\":0}\n");
    ASSERT_FALSE(app.readUntil("{\"event\":\"WatchLink.reachableState\",\"body\":{\"state\":true}}").empty());

    // A stream of messages and contexts, with the watch killed while it flows.
    std::string stream;
    for (int i = 1; i <= 400; ++i) {
        stream += i % 2 ? "{\"call\":\"WatchLink.sendMessage\",\"args\":[{\"n\":" + std::to_string(i) +
                              ",\"pad\":\"" + std::string(512, 'x') + "\"}],\"id\":" + std::to_string(i) + "}\n"
                        : "{\"call\":\"WatchLink.updateApplicationContext\",\"args\":[{\"currentZoneScore\":" +
                              std::to_string(i) + "}],\"id\":" + std::to_string(i) + "}\n";
    }
    app.send(stream);
    ASSERT_FALSE(app.readUntil([](auto& line) { return contains(line, "\"id\":40,"); }).empty());
    watch.killNow();
    auto lines = app.readUntil("{\"event\":\"WatchLink.reachableState\",\"body\":{\"state\":false}}");
    ASSERT_FALSE(lines.empty()) << "the killed watch becomes unreachable";
    app.send("{\"call\":\"WatchLink.isReachable\",\"id\":1000}\n");
    app.closeInput();
    auto rest = app.readLines(SIZE_MAX);
    lines.insert(lines.end(), rest.begin(), rest.end());
    EXPECT_EQ(app.wait(), 0);
    // Every call was answered, none rejected; afterwards the watch reads unreachable.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& l) { return contains(l, "\"reject\""); }), 0);
    EXPECT_TRUE(std::count(lines.begin(), lines.end(), "{\"call\":\"WatchLink.isReachable\",\"id\":1000,\"resolve\":false}"));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](auto& l) { return contains(l, "\"id\":400,"); }));
}

}  // namespace
