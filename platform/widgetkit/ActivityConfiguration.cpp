/*
 * Supplies the non-template parts of Live Activity configuration: the colour modifiers, names for
 * expanded-region positions and presentations, per-presentation view and link lookup on a rendered
 * activity, the payload error, and the demangled type name that pushes are filed under. The
 * header's decodeRecord calls checkPayloadSize before decoding each pushed record, and it turns
 * decoding failures into ActivityPayloadError.
 */
#include "platform/widgetkit/ActivityConfiguration.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace WidgetKit {

namespace {

UI::Modifier colorModifier(const char* name, const std::optional<UI::Color>& color) {
    // An absent colour becomes an empty (monostate) property under the empty key, so the modifier
    // is still emitted rather than left out.
    UI::Property value = std::monostate{};
    if (color) value = *color;
    return UI::Modifier{name, {{"", value}}, {}};
}

// One table drives both name and presentationFromName, so the two stay inverse. A presentation
// without a row here is named "?" and never parses.
constexpr struct {
    ActivityPresentation presentation;
    const char* name;
} kPresentationNames[] = {
    {ActivityPresentation::lockScreen, "lockScreen"},
    {ActivityPresentation::expanded, "expanded"},
    {ActivityPresentation::compactLeading, "compactLeading"},
    {ActivityPresentation::compactTrailing, "compactTrailing"},
    {ActivityPresentation::minimal, "minimal"},
};

}  // namespace

UI::Modifier activityBackgroundTint(std::optional<UI::Color> color) {
    return colorModifier("activityBackgroundTint", color);
}

UI::Modifier activitySystemActionForegroundColor(std::optional<UI::Color> color) {
    return colorModifier("activitySystemActionForegroundColor", color);
}

const char* name(DynamicIslandExpandedRegionPosition position) {
    switch (position) {
        case DynamicIslandExpandedRegionPosition::leading:
            return "leading";
        case DynamicIslandExpandedRegionPosition::trailing:
            return "trailing";
        case DynamicIslandExpandedRegionPosition::center:
            return "center";
        case DynamicIslandExpandedRegionPosition::bottom:
            return "bottom";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return "?";
}

DynamicIsland::DynamicIsland(std::vector<DynamicIslandExpandedRegion> expanded, UI::View compactLeading,
                             UI::View compactTrailing, UI::View minimal)
    : expanded_(std::move(expanded)),
      compactLeading_(std::move(compactLeading)),
      compactTrailing_(std::move(compactTrailing)),
      minimal_(std::move(minimal)) {}

DynamicIsland DynamicIsland::widgetURL(std::optional<Foundation::URL> url) const {
    // Copies the whole island and replaces only the link; passing nullopt clears a link set
    // earlier.
    DynamicIsland out = *this;
    out.url_ = url ? std::optional<std::string>(url->absoluteString()) : std::nullopt;
    return out;
}

UI::View DynamicIsland::expanded() const {
    std::vector<UI::View> regions;
    // Each region becomes a node that carries its position keyword and priority, with its content
    // as the only child. Regions stay in declaration order; nothing here sorts them by priority.
    for (auto& region : expanded_)
        regions.push_back(
            UI::View::node("DynamicIslandExpandedRegion",
                           {{"position", UI::Keyword{name(region.position)}}, {"priority", region.priority}},
                           {region.content}));
    return UI::View::node("DynamicIslandExpanded", {}, std::move(regions));
}

const char* name(ActivityPresentation presentation) {
    for (auto& p : kPresentationNames)
        if (p.presentation == presentation) return p.name;
    return "?";
}

std::optional<ActivityPresentation> presentationFromName(std::string_view text) {
    for (auto& p : kPresentationNames)
        if (text == p.name) return p.presentation;
    return std::nullopt;
}

UI::View RenderedActivity::view(ActivityPresentation presentation) const {
    switch (presentation) {
        case ActivityPresentation::lockScreen:
            return lockScreen;
        case ActivityPresentation::expanded:
            return dynamicIsland.expanded();
        case ActivityPresentation::compactLeading:
            return dynamicIsland.compactLeading();
        case ActivityPresentation::compactTrailing:
            return dynamicIsland.compactTrailing();
        case ActivityPresentation::minimal:
            return dynamicIsland.minimal();
    }
    // Only a value outside the enumerators reaches this, and it gets a default-constructed view.
    return {};
}

std::optional<std::string> RenderedActivity::url(ActivityPresentation presentation,
                                                 const UI::Node& built) const {
    // The island's own link covers all of its presentations; the lock screen has only what its view sets.
    if (presentation != ActivityPresentation::lockScreen && dynamicIsland.url()) return dynamicIsland.url();
    return widgetURLOf(built);
}

ActivityPayloadError::ActivityPayloadError(std::string record, std::string reason)
    : Foundation::Error("ActivityKit", 1, record + ": " + reason) {}

std::string typeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    // If demangling fails (nonzero status or a null result), the raw implementation name is used.
    // The unique_ptr with std::free releases the buffer that __cxa_demangle allocates.
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // Pushes name the type alone, as the platform writes a type's name without its module.
    auto colons = name.rfind("::");
    // Only the text after the last "::" is kept, e.g. "Sample::FishingSessionAttributes" becomes
    // "FishingSessionAttributes"; a name with no "::" is returned whole.
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

namespace detail {
void checkPayloadSize(const char* record, std::string_view json) {
    // The limit is inclusive: exactly 4096 bytes passes and 4097 throws. size() counts bytes of
    // the string, not characters.
    if (json.size() > ActivityKit::maximumPayloadBytes)
        throw ActivityPayloadError(record, std::to_string(json.size()) + " bytes of JSON, more than the " +
                                               std::to_string(ActivityKit::maximumPayloadBytes) +
                                               " that a push may carry");
}
}  // namespace detail

}  // namespace WidgetKit
