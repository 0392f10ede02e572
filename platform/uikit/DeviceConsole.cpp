/*
 * Writes each line whole under one mutex, either to a sink that tests install or to standard
 * output, flushing after every line. Once close() has run, every later line is dropped.
 */
#include "platform/uikit/DeviceConsole.h"

#include <cstdio>
#include <mutex>

namespace UIKit {

namespace {
std::mutex consoleMutex;
bool closed = false;
DeviceConsole::Sink& currentSink() {
    static auto* sink = new DeviceConsole::Sink();
    return *sink;
}
}  // namespace

void DeviceConsole::writeLine(std::string_view line) {
    std::lock_guard lock(consoleMutex);
    if (closed) return;
    if (auto& sink = currentSink()) {
        sink(std::string(line));
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

DeviceConsole::Sink DeviceConsole::setSink(Sink sink) {
    std::lock_guard lock(consoleMutex);
    // The old sink is moved out and returned, so a caller can put it back later.
    auto previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

void DeviceConsole::close() {
    std::lock_guard lock(consoleMutex);
    closed = true;
    std::fflush(stdout);
}

}  // namespace UIKit
