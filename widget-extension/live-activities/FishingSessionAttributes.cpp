/*
 * Converts the fishing trip's Live Activity records to and from keyed JSON and hashes the changing
 * state. The two optional fields go through the IfPresent calls on both sides, so they round-trip,
 * and a missing score or peak stays empty instead of failing the record. hash and the defaulted
 * operator== cover the same five fields.
 */
#include "widget-extension/live-activities/FishingSessionAttributes.h"

FishingSessionAttributes::ContentState FishingSessionAttributes::ContentState::decode(
    const Foundation::KeyedDecodingContainer& container) {
    // The arguments follow the field order, score first, because brace initialization binds by
    // position.
    return {container.decodeDoubleIfPresent("score"), container.decodeString("spotName"),
            container.decodeDoubleIfPresent("nextWindowPeakTs"), container.decodeDouble("distanceKm"),
            container.decodeDouble("startedAt")};
}

void FishingSessionAttributes::ContentState::encode(ActivityKit::JSONEncodingContainer& container) const {
    container.encodeIfPresent("score", score);
    container.encode("spotName", spotName);
    container.encodeIfPresent("nextWindowPeakTs", nextWindowPeakTs);
    container.encode("distanceKm", distanceKm);
    container.encode("startedAt", startedAt);
}

void FishingSessionAttributes::ContentState::hash(ActivityKit::Hasher& hasher) const {
    hasher.combine(score);
    hasher.combine(spotName);
    hasher.combine(nextWindowPeakTs);
    hasher.combine(distanceKm);
    hasher.combine(startedAt);
}

FishingSessionAttributes FishingSessionAttributes::decode(
    const Foundation::KeyedDecodingContainer& container) {
    return {container.decodeString("tripId")};
}

void FishingSessionAttributes::encode(ActivityKit::JSONEncodingContainer& container) const {
    container.encode("tripId", tripId);
}
