#pragma once

#include <concepts>
#include <string>
#include <vector>

namespace AppIntents {

// The query through which the system finds entities: again by their identifiers, and as suggestions for a
// picker. Its operations block on the task pool; a failure is thrown to the system (which shows it in its own
// sheet).
template <typename Q, typename Entity>
concept EntityQuery = requires(const Q& query, const std::vector<std::string>& identifiers) {
    { query.entities(identifiers) } -> std::same_as<std::vector<Entity>>;
    { query.suggestedEntities() } -> std::same_as<std::vector<Entity>>;
};

// A query that also searches by the text that the user types.
template <typename Q, typename Entity>
concept EntityStringQuery = EntityQuery<Q, Entity> && requires(const Q& query, const std::string& text) {
    { query.entitiesMatching(text) } -> std::same_as<std::vector<Entity>>;
};

}  // namespace AppIntents
