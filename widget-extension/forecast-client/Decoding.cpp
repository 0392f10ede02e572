#include "platform/foundation/JSONFastPath.h"
#include "widget-extension/forecast-client/BrookwiseAPI.h"

namespace BrookwiseAPI {

namespace {

// Written against the decoding-container API, so that the fast path and JSONDecoder run the same rules.
template <typename Container>
PublicSpotListEntry decodeEntry(const Container& c) {
    PublicSpotListEntry entry;
    entry.id = c.decodeString("id");
    entry.name = c.decodeString("name");
    entry.country = c.decodeString("country");
    entry.region = c.decodeString("region");
    entry.lat = c.decodeDouble("lat");
    entry.lon = c.decodeDouble("lon");
    return entry;
}

}  // namespace

PublicSpotForecast decodeForecast(std::string_view json) {
    return Foundation::decodeWithFastPath(json, [](const auto& c) {
        PublicSpotForecast forecast;
        forecast.spotId = c.decodeString("spotId");
        forecast.name = c.decodeString("name");
        forecast.country = c.decodeString("country");
        forecast.score = c.decodeDoubleIfPresent("score");
        forecast.label = c.decodeString("label");
        forecast.updatedAt = c.decodeString("updatedAt");
        if (auto best = c.nestedContainerIfPresent("best"))
            forecast.best = BestWindow{best->decodeString("startLocal"), best->decodeString("endLocal")};
        return forecast;
    });
}

SpotListResponse decodeSpotList(std::string_view json) {
    return Foundation::decodeWithFastPath(json, [](const auto& c) {
        auto spots = c.nestedUnkeyedContainer("spots");
        SpotListResponse response;
        response.spots.reserve(spots.count());
        for (std::size_t i = 0; i < spots.count(); ++i)
            response.spots.push_back(decodeEntry(spots.at(i).keyedContainer()));
        return response;
    });
}

}  // namespace BrookwiseAPI
