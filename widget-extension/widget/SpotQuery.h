#pragma once

#include <string>
#include <vector>

#include "platform/appintents/EntityQuery.h"
#include "widget-extension/widget/SpotEntity.h"

// How the system lists, searches and finds again the spots of the widget's picker, all through the service's
// spot search. Blocking: call off the main thread. Listing and searching throw the search's error; finding by
// id never throws.
struct SpotQuery {
    // One lookup per identifier, strictly in turn; a failed or fruitless lookup adds nothing.
    std::vector<SpotEntity> entities(const std::vector<std::string>& identifiers) const;
    // Every spot of the answer to the typed text, in the answer's order.
    std::vector<SpotEntity> entitiesMatching(const std::string& text) const;
    // The whole list, for the picker.
    std::vector<SpotEntity> suggestedEntities() const;
};

static_assert(AppIntents::EntityStringQuery<SpotQuery, SpotEntity>);
static_assert(AppIntents::AppEntity<SpotEntity>);
