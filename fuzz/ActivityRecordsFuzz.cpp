// Any pushed records of a Live Activity, drawn as the system draws them. Input: a first line that picks the
// activity ("ear", "fishing", "golden"; "stale" anywhere in it marks the content stale), a second line with
// the attributes, and the rest the content state. A pair that decodes draws every presentation; one that does
// not fails with the system's ActivityPayloadError, nothing else.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/Date.h"
#include "platform/ui/Node.h"
#include "platform/widgetkit/ActivityConfiguration.h"
#include "platform/widgetkit/Widget.h"
#include "widget-extension/live-activities/EarSessionLiveActivity.h"
#include "widget-extension/live-activities/FishingSessionLiveActivity.h"
#include "widget-extension/live-activities/GoldenWindowLiveActivity.h"

namespace {

// Timers read the clock: one fixed instant keeps a finding reproducible.
const Foundation::ScopedClock fixedClock(std::make_shared<Foundation::ManualClock>(1'750'000'000.0));

const WidgetKit::ActivitySource& source(std::string_view name) {
    static const WidgetKit::WidgetConfiguration ear = EarSessionLiveActivity().body();
    static const WidgetKit::WidgetConfiguration fishing = FishingSessionLiveActivity().body();
    static const WidgetKit::WidgetConfiguration golden = GoldenWindowLiveActivity().body();
    if (name.starts_with("ear")) return *ear.activity();
    if (name.starts_with("fishing")) return *fishing.activity();
    return *golden.activity();
}

std::string_view line(std::string_view& rest) {
    auto end = rest.find('\n');
    auto first = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return first;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    auto pick = line(rest);
    auto attributes = line(rest);
    std::unique_ptr<WidgetKit::RenderedActivity> activity;
    try {
        activity = std::make_unique<WidgetKit::RenderedActivity>(
            source(pick).render(attributes, rest, pick.find("stale") != std::string_view::npos));
    } catch (const WidgetKit::ActivityPayloadError&) {
        return 0;
    }
    for (auto presentation : WidgetKit::kActivityPresentations) {
        UI::Node node = activity->view(presentation).build();
        (void)activity->url(presentation, node);
        (void)UI::dumpText(node);
    }
    return 0;
}
