/*
 * Maps each widget family to and from its text name through one shared table, so the two lookups
 * are inverse for every listed family.
 */
#include "platform/widgetkit/Timeline.h"

namespace WidgetKit {

namespace {
constexpr struct {
    WidgetFamily family;
    const char* name;
} kFamilies[] = {
    {WidgetFamily::systemSmall, "systemSmall"},
    {WidgetFamily::systemMedium, "systemMedium"},
    {WidgetFamily::systemLarge, "systemLarge"},
    {WidgetFamily::systemExtraLarge, "systemExtraLarge"},
    {WidgetFamily::accessoryCircular, "accessoryCircular"},
    {WidgetFamily::accessoryRectangular, "accessoryRectangular"},
    {WidgetFamily::accessoryInline, "accessoryInline"},
};
}  // namespace

const char* familyName(WidgetFamily family) {
    for (auto& f : kFamilies)
        if (f.family == family) return f.name;
    return "unknown";
}

// Matching is exact and case-sensitive, and an unknown name gives nullopt; familyName instead
// returns "unknown" for a value missing from the table.
std::optional<WidgetFamily> familyFromName(const std::string& name) {
    for (auto& f : kFamilies)
        if (name == f.name) return f.family;
    return std::nullopt;
}

}  // namespace WidgetKit
