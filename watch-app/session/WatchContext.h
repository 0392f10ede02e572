#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/foundation/Value.h"
#include "watch-app/session/NextBiteWindow.h"

// One watch context from the phone, read whole: a key that is missing or holds another type gives the default.
struct WatchContext {
    std::optional<double> score;
    std::string zoneName;
    bool activeTrip = false;
    std::optional<Foundation::Date> updatedAt;
    std::optional<NextBiteWindow> nextWindow;

    bool operator==(const WatchContext&) const = default;
};

// Never fails: whatever the phone put under whichever key.
WatchContext decodeWatchContext(const Foundation::Dictionary& context);
