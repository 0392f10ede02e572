/*
 * Converts spot list entries into the entity stored with a widget's configuration, describes it to
 * the system and names SpotQuery as the query that finds it again by id.
 */
#include "widget-extension/widget/SpotEntity.h"

#include "widget-extension/widget/SpotQuery.h"

SpotEntity SpotEntity::from(const BrookwiseAPI::PublicSpotListEntry& entry) {
    return SpotEntity{entry.id, entry.name, entry.country, entry.lat, entry.lon};
}

// Built once on first call; every call returns the same object.
const AppIntents::TypeDisplayRepresentation& SpotEntity::typeDisplayRepresentation() {
    static const AppIntents::TypeDisplayRepresentation type{
        Foundation::LocalizedStringResource("Fishing Spot")};
    return type;
}

// The title is the spot's name and the subtitle its country; no image is given.
AppIntents::DisplayRepresentation SpotEntity::displayRepresentation() const {
    // The interpolated value alone, with no literal text around it.
    return AppIntents::DisplayRepresentation{
        Foundation::LocalizedStringResource("%@", {name}),
        Foundation::LocalizedStringResource("%@", {country}),
        std::nullopt,
    };
}

// A default-constructed query.
SpotQuery SpotEntity::defaultQuery() {
    return SpotQuery{};
}
