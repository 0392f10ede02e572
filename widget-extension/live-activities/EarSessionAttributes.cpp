/*
 * Converts the listening session's Live Activity records to and from keyed JSON and hashes the
 * changing state. encode writes exactly the keys that decode reads, so a record round-trips. hash
 * feeds every field that the defaulted operator== compares, so equal states hash alike.
 */
#include "widget-extension/live-activities/EarSessionAttributes.h"

EarSessionAttributes::ContentState EarSessionAttributes::ContentState::decode(
    const Foundation::KeyedDecodingContainer& container) {
    // Brace initialization binds by position, so the decoded values must stay in the order the
    // fields are declared.
    return {container.decodeString("statusText"), container.decodeString("lastEvent"),
            container.decodeDouble("activity"), container.decodeDouble("startedAt")};
}

void EarSessionAttributes::ContentState::encode(ActivityKit::JSONEncodingContainer& container) const {
    container.encode("statusText", statusText);
    container.encode("lastEvent", lastEvent);
    container.encode("activity", activity);
    container.encode("startedAt", startedAt);
}

void EarSessionAttributes::ContentState::hash(ActivityKit::Hasher& hasher) const {
    hasher.combine(statusText);
    hasher.combine(lastEvent);
    hasher.combine(activity);
    hasher.combine(startedAt);
}

EarSessionAttributes EarSessionAttributes::decode(const Foundation::KeyedDecodingContainer& container) {
    return {container.decodeString("sessionId")};
}

void EarSessionAttributes::encode(ActivityKit::JSONEncodingContainer& container) const {
    container.encode("sessionId", sessionId);
}
