#pragma once

#include <any>
#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/URL.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Node.h"
#include "platform/ui/View.h"
#include "platform/widgetkit/Timeline.h"

namespace WidgetKit {

// The family the host is drawing, read from a view's environment.
const UI::EnvironmentKey<WidgetFamily>& widgetFamily();

// The link a tap anywhere on the widget opens in the containing app. Absent: the app opens without a link.
UI::Modifier widgetURL(std::optional<Foundation::URL> url);
inline constexpr const char* widgetURLModifierName = "widgetURL";

enum class ContainerBackgroundPlacement { widget };
// What the host draws behind the widget's content (and leaves out where the system draws its own background).
UI::Modifier containerBackground(const UI::Color& style, ContainerBackgroundPlacement placement,
                                 UI::Alignment alignment = UI::Alignment::center);

// The link of a built widget view: the URL of its first widget URL modifier, in pre-order.
std::optional<std::string> widgetURLOf(const UI::Node& node);

// One timeline entry drawn by a widget's content.
struct RenderedEntry {
    Foundation::Date date;
    UI::View view;
};

struct RenderedTimeline {
    std::vector<RenderedEntry> entries;
    TimelineReloadPolicy policy;
};

// What the system keeps with one configured widget: the identifier of the entity chosen for each parameter.
using StoredConfiguration = std::map<std::string, std::string>;

// A configuration intent as the host holds it: type-erased, made by the configuration that declared its type.
struct ResolvedIntent {
    std::any intent;
    std::vector<std::string>
        unresolvedParameters;  // stored identifiers that the entity query no longer finds
};

// The host's side of a configuration whose provider makes timeline entries. Snapshot, timeline and resolve
// block (call them on the task pool); placeholder runs on the caller's thread. None of them throws for the
// provider's sake: providers never fail.
class TimelineSource {
  public:
    virtual ~TimelineSource() = default;
    virtual std::vector<std::string> entityParameters() const = 0;
    virtual ResolvedIntent resolve(const StoredConfiguration& stored) const = 0;
    virtual RenderedEntry placeholder(const TimelineProviderContext& context) const = 0;
    virtual RenderedEntry snapshot(const ResolvedIntent& intent,
                                   const TimelineProviderContext& context) const = 0;
    virtual RenderedTimeline timeline(const ResolvedIntent& intent,
                                      const TimelineProviderContext& context) const = 0;
};

class ActivitySource;

// A widget's configuration: its kind, how the gallery presents it, and what draws it: a timeline source for a
// home- or lock-screen widget, an activity source for a Live Activity (whose kind is its attributes type).
// The setters return a copy, so the settings read in the order they are made.
class WidgetConfiguration {
  public:
    WidgetConfiguration(std::string kind, std::shared_ptr<const TimelineSource> timelines);
    WidgetConfiguration(std::string kind, std::shared_ptr<const ActivitySource> activity);

    WidgetConfiguration configurationDisplayName(Foundation::LocalizedStringResource name) const;
    WidgetConfiguration description(Foundation::LocalizedStringResource text) const;
    WidgetConfiguration supportedFamilies(std::vector<WidgetFamily> families) const;

    const std::string& kind() const { return kind_; }
    const std::optional<Foundation::LocalizedStringResource>& configurationDisplayName() const {
        return name_;
    }
    const std::optional<Foundation::LocalizedStringResource>& description() const { return description_; }
    // Absent: the platform's default families.
    const std::optional<std::vector<WidgetFamily>>& supportedFamilies() const { return families_; }
    const TimelineSource* timelines() const { return timelines_.get(); }
    const ActivitySource* activity() const { return activity_.get(); }

  private:
    std::string kind_;
    std::optional<Foundation::LocalizedStringResource> name_;
    std::optional<Foundation::LocalizedStringResource> description_;
    std::optional<std::vector<WidgetFamily>> families_;
    std::shared_ptr<const TimelineSource> timelines_;
    std::shared_ptr<const ActivitySource> activity_;
};

// A widget: a value whose body is its configuration.
template <typename W>
concept Widget = requires(const W& widget) {
    { widget.body() } -> std::convertible_to<WidgetConfiguration>;
};

// Any widget, as a bundle lists it.
class AnyWidget {
  public:
    template <Widget W>
    AnyWidget(W widget)  // NOLINT: a bundle's body lists widgets of any type
        : body_([widget = std::move(widget)] { return WidgetConfiguration(widget.body()); }) {}

    WidgetConfiguration body() const { return body_(); }

  private:
    std::function<WidgetConfiguration()> body_;
};

}  // namespace WidgetKit
