// Runs the built Brookwise app the way a person would: command-line arguments from the stand-in system, the
// script console on standard input, and what it prints on standard output.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
        for (auto& a : arguments) command += " " + quoted(a);
        command += " < " + quoted(inputFile.string()) + " 2>" + quoted((scratch_ / "stderr").string());
        Outcome result;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return result;
        std::string line;
        for (int c; (c = std::fgetc(pipe)) != EOF;) {
            if (c == '\n') {
                result.lines.push_back(line);
                line.clear();
            } else {
                line += static_cast<char>(c);
            }
        }
        if (!line.empty()) result.lines.push_back(line);
        int status = pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

}  // namespace
