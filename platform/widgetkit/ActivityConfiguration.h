#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"
#include "platform/ui/Node.h"
#include "platform/ui/View.h"
#include "platform/widgetkit/ActivityAttributes.h"
#include "platform/widgetkit/Widget.h"

namespace WidgetKit {

// What an activity's views are drawn from: its attributes, its latest content state, and whether the system
// considers that content out of date.
template <ActivityKit::ActivityAttributes A>
struct ActivityViewContext {
    A attributes;
    typename A::ContentState state;
    bool isStale = false;
};

// The lock-screen background behind the activity, and the colour of the system's action button beside it.
UI::Modifier activityBackgroundTint(std::optional<UI::Color> color);
UI::Modifier activitySystemActionForegroundColor(std::optional<UI::Color> color);

enum class DynamicIslandExpandedRegionPosition { leading, trailing, center, bottom };
const char* name(DynamicIslandExpandedRegionPosition position);

// One region of the expanded Dynamic Island; the system gives room to higher priorities first.
struct DynamicIslandExpandedRegion {
    DynamicIslandExpandedRegionPosition position;
    double priority = 0;
    UI::View content;
};

// The Dynamic Island presentations of an activity. Its link is opened by a tap on any of them.
class DynamicIsland {
  public:
    DynamicIsland(std::vector<DynamicIslandExpandedRegion> expanded, UI::View compactLeading,
                  UI::View compactTrailing, UI::View minimal);

    DynamicIsland widgetURL(std::optional<Foundation::URL> url) const;

    // The expanded presentation: its regions in the order declared.
    UI::View expanded() const;
    const std::vector<DynamicIslandExpandedRegion>& expandedRegions() const { return expanded_; }
    const UI::View& compactLeading() const { return compactLeading_; }
    const UI::View& compactTrailing() const { return compactTrailing_; }
    const UI::View& minimal() const { return minimal_; }
    const std::optional<std::string>& url() const { return url_; }

  private:
    std::vector<DynamicIslandExpandedRegion> expanded_;
    UI::View compactLeading_, compactTrailing_, minimal_;
    std::optional<std::string> url_;
};

enum class ActivityPresentation { lockScreen, expanded, compactLeading, compactTrailing, minimal };
inline constexpr ActivityPresentation kActivityPresentations[] = {
    ActivityPresentation::lockScreen, ActivityPresentation::expanded, ActivityPresentation::compactLeading,
    ActivityPresentation::compactTrailing, ActivityPresentation::minimal};
const char* name(ActivityPresentation presentation);
std::optional<ActivityPresentation> presentationFromName(std::string_view name);

// An activity drawn from pushed records, and the records as the activity understood them.
struct RenderedActivity {
    std::string attributes;    // re-encoded JSON
    std::string contentState;  // re-encoded JSON
    UI::View lockScreen;
    DynamicIsland dynamicIsland;

    UI::View view(ActivityPresentation presentation) const;
    // The link a tap on that presentation opens; absent: the app opens without one.
    std::optional<std::string> url(ActivityPresentation presentation, const UI::Node& built) const;
};

// A pushed record the system does not show: larger than it takes, or not decodable as its type.
class ActivityPayloadError : public Foundation::Error {
  public:
    ActivityPayloadError(std::string record, std::string reason);
};

// The system's side of an activity configuration: it decodes pushed records and draws them.
class ActivitySource {
  public:
    virtual ~ActivitySource() = default;
    virtual const std::string& attributesType() const = 0;
    // Throws ActivityPayloadError for a record that is too large or does not decode.
    virtual RenderedActivity render(std::string_view attributes, std::string_view contentState,
                                    bool isStale) const = 0;
};

// The type name the system files an activity's pushes under ("FishingSessionAttributes"), without the
// namespaces around it.
std::string typeName(const std::type_info& type);

namespace detail {
void checkPayloadSize(const char* record, std::string_view json);

template <ActivityKit::ActivityRecord T>
T decodeRecord(const char* record, std::string_view json) {
    checkPayloadSize(record, json);
    try {
        return ActivityKit::decodeJSON<T>(json);
    } catch (const Foundation::DecodingError& e) {
        throw ActivityPayloadError(record, "does not decode: " + e.summary());
    }
}
}  // namespace detail

// A Live Activity widget: the lock-screen view and the Dynamic Island, each built from the activity's view
// context whenever the system draws it. The system finds the configuration by its attributes type.
template <ActivityKit::ActivityAttributes A>
class ActivityConfiguration {
  public:
    using Context = ActivityViewContext<A>;
    using LockScreen = std::function<UI::View(const Context&)>;
    using Island = std::function<DynamicIsland(const Context&)>;

    ActivityConfiguration(LockScreen lockScreen, Island dynamicIsland)
        : source_(std::make_shared<Source>(std::move(lockScreen), std::move(dynamicIsland))) {}

    UI::View lockScreen(const Context& context) const { return source_->lockScreen(context); }
    DynamicIsland dynamicIsland(const Context& context) const { return source_->island(context); }

    operator WidgetConfiguration() const {  // NOLINT: a widget's body converts, as the others do
        return WidgetConfiguration(source_->attributesType(), source_);
    }

  private:
    struct Source final : ActivitySource {
        Source(LockScreen l, Island i) : lockScreen(std::move(l)), island(std::move(i)) {}

        const std::string& attributesType() const override { return type; }

        RenderedActivity render(std::string_view attributes, std::string_view contentState,
                                bool isStale) const override {
            Context context{detail::decodeRecord<A>("attributes", attributes),
                            detail::decodeRecord<typename A::ContentState>("content state", contentState),
                            isStale};
            return RenderedActivity{ActivityKit::encodeJSON(context.attributes),
                                    ActivityKit::encodeJSON(context.state), lockScreen(context),
                                    island(context)};
        }

        LockScreen lockScreen;
        Island island;
        std::string type = typeName(typeid(A));
    };

    std::shared_ptr<const Source> source_;
};

}  // namespace WidgetKit
