#pragma once

#include <compare>
#include <memory>
#include <mutex>
#include <string>

namespace Foundation {

// Seconds since 1970-01-01 00:00 UTC, as a double, like the platform's Date.
struct Date {
    double timeIntervalSince1970 = 0;

    static Date now();
    static Date fromEpochMilliseconds(double ms) { return Date{ms / 1000.0}; }

    double epochMilliseconds() const { return timeIntervalSince1970 * 1000.0; }
    Date addingTimeInterval(double seconds) const { return Date{timeIntervalSince1970 + seconds}; }
    double timeIntervalSince(Date other) const { return timeIntervalSince1970 - other.timeIntervalSince1970; }
    // "2025-06-01T06:00:00.250Z"; milliseconds only when there is a fraction.
    std::string iso8601() const;

    auto operator<=>(const Date&) const = default;
};

// Where Date::now() reads the time. Product code never reads the system clock directly.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;

    static std::shared_ptr<Clock> current();
    static void setCurrent(std::shared_ptr<Clock> clock);  // nullptr restores the system clock
};

class SystemClock final : public Clock {
public:
    double now() const override;
};

class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 1'750'000'000.0) : now_(start) {}
    double now() const override;
    void set(double seconds);
    void advance(double seconds);

private:
    mutable std::mutex mutex_;
    double now_;
};

// Installs a clock for the life of the object (tests).
class ScopedClock {
public:
    explicit ScopedClock(std::shared_ptr<Clock> clock) : previous_(Clock::current()) { Clock::setCurrent(std::move(clock)); }
    ~ScopedClock() { Clock::setCurrent(previous_); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    std::shared_ptr<Clock> previous_;
};

}  // namespace Foundation
