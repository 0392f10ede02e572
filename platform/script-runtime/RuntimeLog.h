#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ScriptRuntime {

enum class LogLevel { trace, info, warning, error, fatal };

const char* logLevelName(LogLevel level);  // "trace", "info", "warning", "error", "fatal"

// The runtime's log. Lines go to standard error as "[<level>] <message>" (trace lines are left out) unless a
// sink takes them. Any thread.
void log(LogLevel level, std::string_view message);
inline void logInfo(std::string_view message) {
    log(LogLevel::info, message);
}
inline void logWarning(std::string_view message) {
    log(LogLevel::warning, message);
}
inline void logError(std::string_view message) {
    log(LogLevel::error, message);
}

using LogSink = std::function<void(LogLevel level, const std::string& message)>;
// Installs a sink (an empty one restores standard error) and returns the previous one.
LogSink setLogSink(LogSink sink);

struct LogEntry {
    LogLevel level;
    std::string message;
    bool operator==(const LogEntry&) const = default;
};

// Captures every log line, of every level, while it lives (tests).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> entries() const;
    std::vector<std::string> messages(LogLevel level) const;

private:
    struct Lines {
        mutable std::mutex mutex;
        std::vector<LogEntry> entries;
    };
    std::shared_ptr<Lines> lines_;
    LogSink previous_;
};

}  // namespace ScriptRuntime
