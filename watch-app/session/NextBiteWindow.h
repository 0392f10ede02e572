#pragma once

#include <string>

// The next bite window of the current zone, as the phone last sent it.
struct NextBiteWindow {
    double peakTs = 0;     // epoch milliseconds
    double peakScore = 0;  // carried, shown by no screen
    std::string zoneName;

    bool operator==(const NextBiteWindow&) const = default;
};
