/*
 * Keeps one process-wide copy of the launch arguments behind a mutex and reads the environment
 * from the C library. arguments returns a copy, so a later setArguments leaves vectors already
 * handed out unchanged.
 */
#include "platform/foundation/ProcessInfo.h"

#include <cstdlib>
#include <mutex>

namespace Foundation {

namespace {
std::mutex argumentsMutex;
}

ProcessInfo& ProcessInfo::processInfo() {
    // Created once and never deleted, so it stays usable during static destruction.
    static ProcessInfo* info = new ProcessInfo();
    return *info;
}

std::vector<std::string> ProcessInfo::arguments() const {
    std::lock_guard lock(argumentsMutex);
    return arguments_;
}

void ProcessInfo::setArguments(std::vector<std::string> arguments) {
    std::lock_guard lock(argumentsMutex);
    arguments_ = std::move(arguments);
}

void ProcessInfo::setArguments(int argc, char** argv) {
    std::vector<std::string> args;
    // A null argv entry becomes an empty string.
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    setArguments(std::move(args));
}

std::optional<std::string> ProcessInfo::environment(const std::string& name) const {
    if (const char* v = std::getenv(name.c_str())) return std::string(v);
    return std::nullopt;
}

std::string ProcessInfo::processName() const {
    auto args = arguments();
    if (args.empty()) return "";
    auto& first = args.front();
    auto slash = first.rfind('/');
    // "/usr/bin/tool" gives "tool"; with no '/' the whole first argument is returned.
    return slash == std::string::npos ? first : first.substr(slash + 1);
}

}  // namespace Foundation
