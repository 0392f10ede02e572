#pragma once

#include <optional>
#include <string>

#include "platform/foundation/JSON.h"
#include "platform/widgetkit/ActivityAttributes.h"

// The records of a fishing trip's Live Activity, pushed from outside the system. Only `score` and
// `nextWindowPeakTs` may be missing or null; any other gap or a value of another type fails the whole record.
struct FishingSessionAttributes {
    struct ContentState {
        std::optional<double> score;  // 0 to 100
        std::string spotName;
        std::optional<double> nextWindowPeakTs;  // epoch milliseconds; kept, shown nowhere
        double distanceKm = 0;
        double startedAt = 0;  // epoch milliseconds

        static ContentState decode(const Foundation::KeyedDecodingContainer& container);
        void encode(ActivityKit::JSONEncodingContainer& container) const;
        void hash(ActivityKit::Hasher& hasher) const;
        bool operator==(const ContentState&) const = default;
    };

    std::string tripId;

    static FishingSessionAttributes decode(const Foundation::KeyedDecodingContainer& container);
    void encode(ActivityKit::JSONEncodingContainer& container) const;
};
