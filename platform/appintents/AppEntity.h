#pragma once

#include <concepts>
#include <optional>
#include <string>

#include "platform/foundation/LocalizedString.h"

namespace AppIntents {

// How the system shows one entity in its pickers: a title, an optional subtitle, an optional image.
struct DisplayRepresentation {
    Foundation::LocalizedStringResource title;
    std::optional<Foundation::LocalizedStringResource> subtitle;
    std::optional<std::string> image;  // a system symbol name
    bool operator==(const DisplayRepresentation&) const = default;
};

// How the system names an entity type ("Fishing Spot").
struct TypeDisplayRepresentation {
    Foundation::LocalizedStringResource name;
    bool operator==(const TypeDisplayRepresentation&) const = default;
};

// An app entity: identifiable by `id`, named by its type and shown by its display representation, and found
// again through its default query. Persistent identifier and resolvers keep the framework's defaults.
template <typename T>
concept AppEntity = requires(const T& entity) {
    entity.id;
    { T::typeDisplayRepresentation() } -> std::convertible_to<TypeDisplayRepresentation>;
    { entity.displayRepresentation() } -> std::convertible_to<DisplayRepresentation>;
    typename T::DefaultQuery;
    { T::defaultQuery() } -> std::same_as<typename T::DefaultQuery>;
};

}  // namespace AppIntents
