#pragma once

#include <string>

#include "platform/appintents/AppEntity.h"
#include "widget-extension/forecast-client/BrookwiseAPI.h"

struct SpotQuery;

// The spot chosen in a widget's configuration. The system stores it with the configuration and finds it again
// by `id` through SpotQuery.
struct SpotEntity {
    using DefaultQuery = SpotQuery;

    std::string id;
    std::string name;
    std::string country;
    double lat = 0;
    double lon = 0;

    // The entry's region is not kept: no view shows it.
    static SpotEntity from(const BrookwiseAPI::PublicSpotListEntry& entry);

    static const AppIntents::TypeDisplayRepresentation& typeDisplayRepresentation();  // "Fishing Spot"
    AppIntents::DisplayRepresentation displayRepresentation() const;                  // name over country
    static SpotQuery defaultQuery();

    bool operator==(const SpotEntity&) const = default;
};
