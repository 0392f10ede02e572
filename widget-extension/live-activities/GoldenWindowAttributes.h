#pragma once

#include <string>

#include "platform/foundation/JSON.h"
#include "platform/widgetkit/ActivityAttributes.h"

// The records of a golden-window countdown's Live Activity, pushed from outside the system. Every field is
// required, `score` too: a missing key, a null or a value of another type fails the whole record.
struct GoldenWindowAttributes {
    struct ContentState {
        std::string spotName;
        double windowStartTs = 0;  // epoch milliseconds
        double windowEndTs = 0;    // epoch milliseconds
        double score = 0;          // 0 to 100

        static ContentState decode(const Foundation::KeyedDecodingContainer& container);
        void encode(ActivityKit::JSONEncodingContainer& container) const;
        void hash(ActivityKit::Hasher& hasher) const;
        bool operator==(const ContentState&) const = default;
    };

    std::string armId;

    static GoldenWindowAttributes decode(const Foundation::KeyedDecodingContainer& container);
    void encode(ActivityKit::JSONEncodingContainer& container) const;
};
