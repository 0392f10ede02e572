// Runs the built Brookwise app the way a person would: command-line arguments from the stand-in system, the
// script console on standard input, and what it prints on standard output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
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

TEST_F(PhoneAppTest, ScriptConsoleDrivesTheWatchLinkOfAPairedWatch) {
    // A conversation, not a script fed at once: the flags read true only once the activation that the first
    // call starts has completed, so the rest is sent after its events are in.
    std::signal(SIGPIPE, SIG_IGN);
    int toApp[2];
    int fromApp[2];
    ASSERT_EQ(pipe(toApp), 0);
    ASSERT_EQ(pipe(fromApp), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toApp[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromApp[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, (scratch_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    for (int fd : {toApp[0], toApp[1], fromApp[0], fromApp[1]})
        posix_spawn_file_actions_addclose(&actions, fd);
    std::string app = BROOKWISE_APP;
    std::vector<std::string> arguments{app, "--script-console", "--watch", "paired,installed,reachable"};
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, app.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toApp[0]);
    close(fromApp[1]);
    ASSERT_EQ(spawned, 0);

    auto send = [&](const std::string& lines) {
        ASSERT_EQ(write(toApp[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    };
    std::string buffered;
    auto readLine = [&]() -> std::optional<std::string> {
        for (;;) {
            if (auto end = buffered.find('\n'); end != std::string::npos) {
                auto line = buffered.substr(0, end);
                buffered.erase(0, end + 1);
                return line;
            }
            pollfd ready{fromApp[0], POLLIN, 0};
            char chunk[4096];
            ssize_t n = poll(&ready, 1, 30'000) == 1 ? read(fromApp[0], chunk, sizeof chunk) : 0;
            if (n <= 0) return std::nullopt;
            buffered.append(chunk, static_cast<std::size_t>(n));
        }
    };
    auto readLines = [&](std::size_t count) {
        std::vector<std::string> lines;
        while (lines.size() < count) {
            auto line = readLine();
            if (!line) break;
            lines.push_back(*line);
        }
        return lines;
    };

    EXPECT_EQ(readLines(1), std::vector<std::string>{launchLine(shippedBundle())});
    send(
        "{\"constants\":\"WatchLink\"}\n"
        "{\"call\":\"WatchLink.sendFile\",\"args\":[\"\",null],\"id\":1}\n"
        "{\"call\":\"WatchLink.getApplicationContext\",\"id\":2}\n");
    auto first = readLines(7);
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
    EXPECT_EQ(events, (std::vector<std::string>{
                          "{\"event\":\"WatchLink.sessionStatus\",\"body\":{\"active\":true,\"error\":null}}",
                          "{\"event\":\"WatchLink.installedState\",\"body\":{\"state\":true}}",
                          "{\"event\":\"WatchLink.pairedState\",\"body\":{\"state\":true}}",
                          "{\"event\":\"WatchLink.reachableState\",\"body\":{\"state\":true}}",
                      }));

    send(
        "{\"call\":\"WatchLink.isPaired\",\"id\":3}\n"
        "{\"call\":\"WatchLink.isReachable\",\"id\":4}\n"
        "{\"call\":\"WatchLink.getActivationState\",\"id\":5}\n"
        "{\"call\":\"WatchLink.updateApplicationContext\",\"args\":[{\"currentZoneScore\":72,"
        "\"currentZoneName\":\"Bodega Bay\"}],\"id\":6}\n"
        "{\"call\":\"WatchLink.getApplicationContext\",\"id\":7}\n"
        "{\"call\":\"WatchLink.sendMessage\",\"args\":[{\"type\":\"PING\"}],\"id\":8}\n"
        "{\"call\":\"WatchLink.sendFile\",\"args\":[\"file:///tmp/catch.jpg\",{\"kg\":2.5}],\"id\":9}\n"
        "{\"call\":\"WatchLink.getCurrentFileTransfers\",\"id\":10}\n");
    close(toApp[1]);
    auto rest = readLines(SIZE_MAX);  // to the end of the output
    EXPECT_EQ(rest,
              (std::vector<std::string>{
                  "{\"call\":\"WatchLink.isPaired\",\"id\":3,\"resolve\":true}",
                  "{\"call\":\"WatchLink.isReachable\",\"id\":4,\"resolve\":true}",
                  "{\"call\":\"WatchLink.getActivationState\",\"id\":5,\"resolve\":2}",
                  "{\"call\":\"WatchLink.updateApplicationContext\",\"id\":6,\"resolve\":null}",
                  "{\"call\":\"WatchLink.getApplicationContext\",\"id\":7,\"resolve\":{\"currentZoneName\":"
                  "\"Bodega Bay\",\"currentZoneScore\":72}}",
                  "{\"call\":\"WatchLink.sendMessage\",\"id\":8,\"resolve\":null}",
                  "{\"call\":\"WatchLink.sendFile\",\"id\":9,\"resolve\":null}",
                  // No watch app runs at the other end here, so the file stays in flight.
                  "{\"call\":\"WatchLink.getCurrentFileTransfers\",\"id\":10,\"resolve\":[{\"paused\":false,"
                  "\"process\":0,\"transferring\":true,\"uri\":\"file:///tmp/catch.jpg\"}]}",
              }));
    close(fromApp[0]);
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
