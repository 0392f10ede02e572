#pragma once

#include <string>

#include "platform/foundation/JSON.h"
#include "platform/widgetkit/ActivityAttributes.h"

// The records of a listening session's Live Activity, pushed from outside the system. Every field is
// required: a missing key, a null or a value of another type fails the whole record.
struct EarSessionAttributes {
    struct ContentState {
        std::string statusText;
        std::string lastEvent;  // may be empty: no event line then
        double activity = 0;    // fill of the gauge, 0 to 1
        double startedAt = 0;   // epoch milliseconds

        static ContentState decode(const Foundation::KeyedDecodingContainer& container);
        void encode(ActivityKit::JSONEncodingContainer& container) const;
        void hash(ActivityKit::Hasher& hasher) const;
        bool operator==(const ContentState&) const = default;
    };

    std::string sessionId;

    static EarSessionAttributes decode(const Foundation::KeyedDecodingContainer& container);
    void encode(ActivityKit::JSONEncodingContainer& container) const;
};
