#pragma once

// Runs a built executable through the shell, as end-to-end tests start the products.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace test_process {

struct Run {
    int status = -1;  // the exit status; -1 when the command could not start or did not exit normally
    std::string out;  // everything written to standard output
};

// `commandLine` is a shell command line: callers quote what needs quoting and redirect stderr as they want.
inline Run run(const std::string& commandLine) {
    Run result;
    FILE* pipe = popen(commandLine.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buffer;
    while (auto n = std::fread(buffer.data(), 1, buffer.size(), pipe)) result.out.append(buffer.data(), n);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// An executable running beside the test, fed line by line on its standard input, read line by line from its
// standard output (standard error goes to a file).
class Child {
public:
    Child(const std::vector<std::string>& arguments, const std::filesystem::path& errors) {
        std::signal(SIGPIPE, SIG_IGN);
        int toChild[2];
        int fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
            posix_spawn_file_actions_addclose(&actions, fd);
        std::vector<std::string> words = arguments;
        std::vector<char*> argv;
        for (auto& a : words) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, words[0].c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        in_ = toChild[1];
        out_ = fromChild[0];
    }
    ~Child() {
        closeInput();
        if (out_ >= 0) close(out_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    void send(const std::string& lines) {
        ASSERT_EQ(write(in_, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    }
    void closeInput() {
        if (in_ >= 0) close(in_);
        in_ = -1;
    }
    // The next line, or nothing at the end of the output or after a generous wait.
    std::optional<std::string> readLine() {
        for (;;) {
            if (auto end = buffered_.find('\n'); end != std::string::npos) {
                auto line = buffered_.substr(0, end);
                buffered_.erase(0, end + 1);
                return line;
            }
            pollfd ready{out_, POLLIN, 0};
            char chunk[4096];
            ssize_t n = poll(&ready, 1, 30'000) == 1 ? read(out_, chunk, sizeof chunk) : 0;
            if (n <= 0) return std::nullopt;
            buffered_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    std::vector<std::string> readLines(std::size_t count) {
        std::vector<std::string> lines;
        while (lines.size() < count) {
            auto line = readLine();
            if (!line) break;
            lines.push_back(*line);
        }
        return lines;
    }
    // Reads up to and including the first line that `wanted` accepts; the lines read, that one last (empty when
    // none came).
    std::vector<std::string> readUntil(const std::function<bool(const std::string&)>& wanted) {
        std::vector<std::string> lines;
        while (auto line = readLine()) {
            lines.push_back(*line);
            if (wanted(*line)) return lines;
        }
        return {};
    }
    std::vector<std::string> readUntil(const std::string& exact) {
        return readUntil([&](const std::string& line) { return line == exact; });
    }
    // The exit status, once the process has ended (-1 when it did not end normally).
    int wait() {
        int status = -1;
        if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void killNow() {
        if (pid_ > 0) kill(pid_, SIGKILL);
        wait();
    }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffered_;
};

}  // namespace test_process

// For an end-to-end test that points an extension at a loopback service through BROOKWISE_FORECAST_BASE_URL: a
// build that takes the service's address from its own setting only (a Release build, by default) cannot run it.
// The test's target defines BROOKWISE_BASE_URL_FROM_ENVIRONMENT as the build does.
#define BROOKWISE_SKIP_WITHOUT_BASE_URL_OVERRIDE()                                                                 \
    if (!BROOKWISE_BASE_URL_FROM_ENVIRONMENT)                                                                      \
    GTEST_SKIP() << "this build ignores BROOKWISE_FORECAST_BASE_URL (BROOKWISE_BASE_URL_FROM_ENVIRONMENT is OFF)"
