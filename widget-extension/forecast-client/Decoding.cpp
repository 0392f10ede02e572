/*
 * Turns forecast and spot-list JSON text into the client's records through Foundation's keyed
 * decoding containers. Each record has a small decoder that reads its keys by name. The public
 * functions run one of these decoders over a whole document, so any missing, null or mistyped
 * required member fails the document with a DecodingError. decodeSpotList comes in two forms: one
 * collects every entry, and the other hands each entry to a callback as it is decoded.
 */
#include "platform/foundation/JSON.h"
#include "widget-extension/forecast-client/BrookwiseAPI.h"

namespace BrookwiseAPI {

namespace {

using Foundation::KeyedDecodingContainer;

BestWindow decodeBestWindow(const KeyedDecodingContainer& c) {
    return {c.decodeString("startLocal"), c.decodeString("endLocal")};
}

PublicSpotForecast decodePublicSpotForecast(const KeyedDecodingContainer& c) {
    PublicSpotForecast forecast;
    forecast.spotId = c.decodeString("spotId");
    forecast.name = c.decodeString("name");
    forecast.country = c.decodeString("country");
    // Only score and best may be absent or null; either case leaves them empty.
    forecast.score = c.decodeDoubleIfPresent("score");
    forecast.label = c.decodeString("label");
    forecast.updatedAt = c.decodeString("updatedAt");
    if (auto best = c.nestedContainerIfPresent("best")) forecast.best = decodeBestWindow(*best);
    return forecast;
}

// Fills an existing entry so that the visiting overload can reuse one object across elements.
void decodePublicSpotListEntry(const KeyedDecodingContainer& c, PublicSpotListEntry& entry) {
    entry.id = c.decodeString("id");
    entry.name = c.decodeString("name");
    entry.country = c.decodeString("country");
    entry.region = c.decodeString("region");
    entry.lat = c.decodeDouble("lat");
    entry.lon = c.decodeDouble("lon");
}

PublicSpotListEntry decodePublicSpotListEntry(const KeyedDecodingContainer& c) {
    PublicSpotListEntry entry;
    decodePublicSpotListEntry(c, entry);
    return entry;
}

SpotListResponse decodeSpotListResponse(const KeyedDecodingContainer& c) {
    // The cast picks the one-argument overload, since the name alone is ambiguous.
    return {c.nestedUnkeyedContainer("spots").decodeAll(
        static_cast<PublicSpotListEntry (*)(const KeyedDecodingContainer&)>(decodePublicSpotListEntry))};
}

}  // namespace

PublicSpotForecast decodeForecast(std::string_view json) {
    return Foundation::JSONDecoder().decode(json, decodePublicSpotForecast);
}

SpotListResponse decodeSpotList(std::string_view json) {
    return Foundation::JSONDecoder().decode(json, decodeSpotListResponse);
}

void decodeSpotList(std::string_view json, const std::function<void(const PublicSpotListEntry&)>& visit) {
    // Entries are visited as they decode, so a bad later element throws after the earlier ones
    // were already visited. The same entry object is overwritten each time, so visit must copy
    // whatever it keeps.
    Foundation::JSONDecoder().decode(json, [&](const KeyedDecodingContainer& c) {
        PublicSpotListEntry entry;
        c.nestedUnkeyedContainer("spots").forEach([&](const KeyedDecodingContainer& element) {
            decodePublicSpotListEntry(element, entry);
            visit(entry);
        });
        // The decoder needs a result; this value is discarded.
        return 0;
    });
}

}  // namespace BrookwiseAPI
