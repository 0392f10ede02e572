/*
 * Builds the widget modifiers, the widget-family environment key, and the copy-returning setters
 * of WidgetConfiguration. widgetURL writes its link into a modifier named widgetURLModifierName,
 * and widgetURLOf reads the same "url" attribute back from a built node, so the two must agree on
 * that name and key.
 */
#include "platform/widgetkit/Widget.h"

namespace WidgetKit {

const UI::EnvironmentKey<WidgetFamily>& widgetFamily() {
    // The function-local static gives every caller the same key object, created on first use, with
    // systemSmall as the default when no family is set.
    static const UI::EnvironmentKey<WidgetFamily> key{"widgetFamily", WidgetFamily::systemSmall};
    return key;
}

UI::Modifier widgetURL(std::optional<Foundation::URL> url) {
    UI::Property value = std::monostate{};
    // An absent URL is stored as an empty property, which widgetURLOf later reads back as no link.
    if (url) value = url->absoluteString();
    return UI::Modifier{widgetURLModifierName, {{"url", value}}, {}};
}

UI::Modifier containerBackground(const UI::Color& style, ContainerBackgroundPlacement placement,
                                 UI::Alignment alignment) {
    const char* placementName = "widget";
    switch (placement) {
        case ContainerBackgroundPlacement::widget:
            placementName = "widget";
            break;
    }
    return UI::Modifier{"containerBackground",
                        {{"placement", UI::Keyword{placementName}},
                         {"alignment", UI::Keyword{UI::name(alignment)}},
                         {"style", style}},
                        {}};
}

std::optional<std::string> widgetURLOf(const UI::Node& node) {
    auto modifier = UI::findModifier(node, widgetURLModifierName);
    if (!modifier) return std::nullopt;
    auto url = modifier->attribute("url");
    if (!url) return std::nullopt;
    // A url attribute holding anything but a string, such as the monostate from
    // widgetURL(nullopt), yields no link.
    if (auto text = std::get_if<std::string>(url)) return *text;
    return std::nullopt;
}

WidgetConfiguration::WidgetConfiguration(std::string kind, std::shared_ptr<const TimelineSource> timelines)
    : kind_(std::move(kind)), timelines_(std::move(timelines)) {}

WidgetConfiguration::WidgetConfiguration(std::string kind, std::shared_ptr<const ActivitySource> activity)
    : kind_(std::move(kind)), activity_(std::move(activity)) {}

WidgetConfiguration WidgetConfiguration::configurationDisplayName(
    Foundation::LocalizedStringResource name) const {
    // Each setter copies the configuration and changes one field; the shared_ptr sources are
    // shared between the copies, not duplicated.
    WidgetConfiguration out = *this;
    out.name_ = std::move(name);
    return out;
}

WidgetConfiguration WidgetConfiguration::description(Foundation::LocalizedStringResource text) const {
    WidgetConfiguration out = *this;
    out.description_ = std::move(text);
    return out;
}

WidgetConfiguration WidgetConfiguration::supportedFamilies(std::vector<WidgetFamily> families) const {
    WidgetConfiguration out = *this;
    out.families_ = std::move(families);
    return out;
}

}  // namespace WidgetKit
