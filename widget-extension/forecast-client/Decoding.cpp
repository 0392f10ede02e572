#include "platform/foundation/JSON.h"
#include "widget-extension/forecast-client/BrookwiseAPI.h"

namespace BrookwiseAPI {

namespace {

BestWindow decodeBestWindow(const Foundation::KeyedDecodingContainer& c) {
    return BestWindow{c.decodeString("startLocal"), c.decodeString("endLocal")};
}

PublicSpotListEntry decodeEntry(const Foundation::KeyedDecodingContainer& c) {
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
    auto document = Foundation::JSONDocument::parse(json);
    auto c = document.root().keyedContainer();
    PublicSpotForecast forecast;
    forecast.spotId = c.decodeString("spotId");
    forecast.name = c.decodeString("name");
    forecast.country = c.decodeString("country");
    forecast.score = c.decodeDoubleIfPresent("score");
    forecast.label = c.decodeString("label");
    forecast.updatedAt = c.decodeString("updatedAt");
    if (auto best = c.nestedContainerIfPresent("best")) forecast.best = decodeBestWindow(*best);
    return forecast;
}

SpotListResponse decodeSpotList(std::string_view json) {
    auto document = Foundation::JSONDocument::parse(json);
    auto spots = document.root().keyedContainer().nestedUnkeyedContainer("spots");
    SpotListResponse response;
    response.spots.reserve(spots.count());
    for (std::size_t i = 0; i < spots.count(); ++i) response.spots.push_back(decodeEntry(spots.at(i).keyedContainer()));
    return response;
}

}  // namespace BrookwiseAPI
