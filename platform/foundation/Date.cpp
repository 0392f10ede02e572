/*
 * Keeps a process-wide, replaceable clock behind a mutex, reads Date::now() through it, and
 * formats dates as UTC ISO 8601 text. Clock::current hands out a shared pointer, so a caller keeps
 * using a clock even after setCurrent swaps in another.
 */
#include "platform/foundation/Date.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace Foundation {

namespace {
std::mutex clockMutex;
std::shared_ptr<Clock>& clockSlot() {
    static std::shared_ptr<Clock> slot = std::make_shared<SystemClock>();
    return slot;
}
}  // namespace

std::shared_ptr<Clock> Clock::current() {
    std::lock_guard lock(clockMutex);
    return clockSlot();
}

void Clock::setCurrent(std::shared_ptr<Clock> clock) {
    std::lock_guard lock(clockMutex);
    // A null clock installs a fresh SystemClock, so the slot is never empty.
    clockSlot() = clock ? std::move(clock) : std::make_shared<SystemClock>();
}

double SystemClock::now() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

double ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

void ManualClock::set(double seconds) {
    std::lock_guard lock(mutex_);
    now_ = seconds;
}

void ManualClock::advance(double seconds) {
    std::lock_guard lock(mutex_);
    now_ += seconds;
}

Date Date::now() { return Date{Clock::current()->now()}; }

std::string Date::iso8601() const {
    // Non-finite values and magnitudes above 1e14 seconds give "invalid date" before any
    // conversion to time_t.
    if (!std::isfinite(timeIntervalSince1970) || std::fabs(timeIntervalSince1970) > 1e14) return "invalid date";
    // floor keeps the fraction non-negative: -0.5 becomes second -1 plus 500 ms,
    // 1969-12-31T23:59:59.500Z.
    double whole = std::floor(timeIntervalSince1970);
    auto seconds = static_cast<std::time_t>(whole);
    int millis = static_cast<int>(std::lround((timeIntervalSince1970 - whole) * 1000.0));
    // Rounding can reach a full second: 1.9996 gives millis 1000, which becomes second 2 and
    // "...00:00:02Z".
    if (millis == 1000) {
        ++seconds;
        millis = 0;
    }
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char buffer[64];
    if (millis != 0) {
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                      tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
    } else {
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                      tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    }
    return buffer;
}

}  // namespace Foundation
