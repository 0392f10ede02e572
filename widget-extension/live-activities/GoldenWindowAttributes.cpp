/*
 * Converts the golden-window countdown's Live Activity records to and from keyed JSON and hashes
 * the changing state. encode writes exactly the keys that decode reads. hash covers the same four
 * fields as the defaulted operator==, so equal states hash alike.
 */
#include "widget-extension/live-activities/GoldenWindowAttributes.h"

GoldenWindowAttributes::ContentState GoldenWindowAttributes::ContentState::decode(
    const Foundation::KeyedDecodingContainer& container) {
    // Positional brace initialization: spot name, window start, window end and score, in the order
    // the fields are declared.
    return {container.decodeString("spotName"), container.decodeDouble("windowStartTs"),
            container.decodeDouble("windowEndTs"), container.decodeDouble("score")};
}

void GoldenWindowAttributes::ContentState::encode(ActivityKit::JSONEncodingContainer& container) const {
    container.encode("spotName", spotName);
    container.encode("windowStartTs", windowStartTs);
    container.encode("windowEndTs", windowEndTs);
    container.encode("score", score);
}

void GoldenWindowAttributes::ContentState::hash(ActivityKit::Hasher& hasher) const {
    hasher.combine(spotName);
    hasher.combine(windowStartTs);
    hasher.combine(windowEndTs);
    hasher.combine(score);
}

GoldenWindowAttributes GoldenWindowAttributes::decode(const Foundation::KeyedDecodingContainer& container) {
    return {container.decodeString("armId")};
}

void GoldenWindowAttributes::encode(ActivityKit::JSONEncodingContainer& container) const {
    container.encode("armId", armId);
}
