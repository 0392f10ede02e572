/*
 * Turns the service's public spot list into the entities of the widget's spot picker. Finding by
 * id runs one search per identifier and keeps the first entry whose id is canonically equivalent
 * to it, dropping any lookup that throws. Listing and searching convert the whole answer in order
 * and let its errors reach the caller.
 */
#include "widget-extension/widget/SpotQuery.h"

#include "platform/foundation/Text.h"

namespace {
std::vector<SpotEntity> entitiesOf(const std::vector<BrookwiseAPI::PublicSpotListEntry>& entries) {
    std::vector<SpotEntity> out;
    out.reserve(entries.size());
    for (const auto& entry : entries) out.push_back(SpotEntity::from(entry));
    return out;
}
}  // namespace

std::vector<SpotEntity> SpotQuery::entities(const std::vector<std::string>& identifiers) const {
    std::vector<SpotEntity> found;
    for (const auto& identifier : identifiers) {
        std::optional<BrookwiseAPI::PublicSpotListEntry> entry;
        try {
            entry = BrookwiseAPI::findSpot(identifier, [&](const BrookwiseAPI::PublicSpotListEntry& candidate) {
                // Canonical equivalence, not byte equality: a precomposed é matches its decomposed
                // form, but ids that differ in case or in a trailing space do not match.
                return Foundation::canonicallyEquivalent(candidate.id, identifier);
            });
        } catch (...) {
            continue;  // a stored spot that cannot be looked up now simply has no entity
        }
        if (entry) found.push_back(SpotEntity::from(*entry));
    }
    return found;
}

std::vector<SpotEntity> SpotQuery::entitiesMatching(const std::string& text) const {
    return entitiesOf(BrookwiseAPI::searchSpots(text));
}

std::vector<SpotEntity> SpotQuery::suggestedEntities() const {
    return entitiesOf(BrookwiseAPI::searchSpots(""));
}
