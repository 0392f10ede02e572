#pragma once

// Runs a built executable through the shell, as end-to-end tests start the products.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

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

}  // namespace test_process

// For an end-to-end test that points an extension at a loopback service through BROOKWISE_FORECAST_BASE_URL: a
// build that takes the service's address from its own setting only (a Release build, by default) cannot run it.
// The test's target defines BROOKWISE_BASE_URL_FROM_ENVIRONMENT as the build does.
#define BROOKWISE_SKIP_WITHOUT_BASE_URL_OVERRIDE()                                                                 \
    if (!BROOKWISE_BASE_URL_FROM_ENVIRONMENT)                                                                      \
    GTEST_SKIP() << "this build ignores BROOKWISE_FORECAST_BASE_URL (BROOKWISE_BASE_URL_FROM_ENVIRONMENT is OFF)"
