/*
 * Routes the process-wide log through one mutex-guarded sink, or writes to standard error, leaving
 * out trace lines, when no sink is set. LogCapture swaps in a sink that appends to a shared list
 * and restores the previous sink when destroyed. Nested captures therefore have to be destroyed in
 * the reverse order of their creation to restore each sink in turn.
 */
#include "platform/script-runtime/RuntimeLog.h"

#include <cstdio>

namespace ScriptRuntime {

namespace {
std::mutex logMutex;
LogSink& currentSink() {
    // The sink is allocated and never deleted, so log calls made during static destruction still
    // find it.
    static auto* sink = new LogSink();
    return *sink;
}
}  // namespace

const char* logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::trace:
            return "trace";
        case LogLevel::info:
            return "info";
        case LogLevel::warning:
            return "warning";
        case LogLevel::error:
            return "error";
        case LogLevel::fatal:
            return "fatal";
    }
    // Reached only for a value outside the listed enumerators.
    return "info";
}

void log(LogLevel level, std::string_view message) {
    std::lock_guard lock(logMutex);
    // The sink runs while logMutex is held, and the mutex is not recursive, so a sink must not
    // call log or setLogSink itself.
    if (auto& sink = currentSink()) {
        sink(level, std::string(message));
        return;
    }
    if (level == LogLevel::trace) return;
    std::fprintf(stderr, "[%s] %.*s\n", logLevelName(level), static_cast<int>(message.size()),
                 message.data());
}

LogSink setLogSink(LogSink sink) {
    std::lock_guard lock(logMutex);
    // The moved-from sink is assigned the new one on the next line, so it is never read in its
    // moved-from state.
    auto previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

LogCapture::LogCapture() : lines_(std::make_shared<Lines>()) {
    // The lambda captures the shared Lines rather than this, and locks them, because the sink may
    // be called from any thread.
    previous_ = setLogSink([lines = lines_](LogLevel level, const std::string& message) {
        std::lock_guard lock(lines->mutex);
        lines->entries.push_back({level, message});
    });
}

LogCapture::~LogCapture() {
    setLogSink(std::move(previous_));
}

std::vector<LogEntry> LogCapture::entries() const {
    std::lock_guard lock(lines_->mutex);
    return lines_->entries;
}

std::vector<std::string> LogCapture::messages(LogLevel level) const {
    std::vector<std::string> out;
    for (auto& entry : entries()) {
        if (entry.level == level) out.push_back(entry.message);
    }
    return out;
}

}  // namespace ScriptRuntime
