/*
 * Test helpers for live activities: a text dump of every presentation, and a golden-file
 * comparison.
 */
#include "widget-extension/live-activities/ActivityTestSupport.h"

#include <filesystem>

#include "platform/ui/GoldenTestSupport.h"

namespace activity_test {

std::string dumpPresentations(const UI::View& lockScreen, const WidgetKit::DynamicIsland& island) {
    WidgetKit::RenderedActivity activity{"", "", lockScreen, island};
    std::string out;
    for (auto presentation : WidgetKit::kActivityPresentations) {
        UI::Node node = activity.view(presentation).build();
        auto url = activity.url(presentation, node);
        // Each presentation prints its name and its link, or none, then its view tree indented one
        // level.
        out += std::string(WidgetKit::name(presentation)) + " (url: " + (url ? *url : "none") + ")\n";
        out += UI::dumpText(node, 1);
    }
    return out;
}

void expectGolden(const std::string& name, const std::string& actual) {
    // Using __FILE__ places the golden directory beside this source file, whatever the working
    // directory.
    golden_test::expectGolden(std::filesystem::path(__FILE__).parent_path() / "golden", name, actual);
}

}  // namespace activity_test
