#pragma once

#include <string>

#include "platform/foundation/Date.h"
#include "platform/ui/Environment.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"
#include "watch-app/session/WatchSessionDelegate.h"

// The watch's one screen: today's verdict for the current zone as the phone last sent it, the trip controls
// while a trip runs, or an invitation to open the phone app until the first watch context arrives.
struct ContentView {
    UI::EnvironmentObject<WatchSessionDelegate> session{};
    // Presents the wade-mode screen while true; nothing on this screen sets it.
    UI::State<bool> showWadeMode{false};

    UI::View body(const UI::EnvironmentValues& environment) const;
};

// The time from now until `date` in whole minutes, cut toward zero and never below zero: "45m" up to 59
// minutes, then "2h 5m". A count beyond the range of a 64-bit integer is written as the largest one.
std::string minutesUntil(Foundation::Date date);
