/*
 * Builds the wade-mode screen from its controller's state: a water icon, then exactly one of three
 * blocks. A sensor failure wins over everything, then a temperature reading with an optional depth
 * row and a status line, and otherwise the prompt to dip the wrist. The stack sits in a vertical
 * scroll view titled "Wade Mode". onAppear only reaches the controller, while onDisappear detaches
 * the sensor manager from it, so the screen never creates or starts the sensor itself.
 */
#include "watch-app/wade-mode/WadeModeView.h"

#include <string>
#include <vector>

#include "platform/foundation/StringFormat.h"
#include "platform/ui/Presentation.h"
#include "platform/ui/ScreenViews.h"

using namespace UI;

namespace {

// The system font at a size, in its default weight and design.
Font systemFont(double size) {
    // Only the size is set; weight and design stay at their defaults, which is why the drawn tree
    // shows "weight: default, design: default".
    Font font;
    font.size = size;
    return font;
}

}  // namespace

View WadeModeView::body(const EnvironmentValues& environment) const {
    const auto& state = controller.wrappedValue(environment);

    std::vector<View> children{Image::systemName("water.waves")
                                   .font(systemFont(22))
                                   .foregroundColor(Color::cyan())
                                   .padding(EdgeSet::top, 4)};
    // Checked first, so once errored the reading and depth are no longer drawn even while
    // waterTempC keeps updating.
    if (state->errored()) {
        children.push_back(Text("Water sensor unavailable")
                               .font(Font::footnote())
                               .foregroundColor(Color::secondary())
                               .multilineTextAlignment(HorizontalAlignment::center)
                               .padding(EdgeSet::top, 8));
    } else if (auto tempC = state->waterTempC()) {
        // One decimal with a degree sign: 18 becomes "18.0°". Non-finite values print as the
        // format gives them, for example "inf°".
        children.push_back(Text::verbatim(Foundation::stringWithFormat("%.1f\u00b0", *tempC))
                               .font(Font::system(42, Font::Weight::black, Font::Design::rounded))
                               .foregroundColor(Color::cyan()));
        children.push_back(
            Text("water temp (\u00b0C)").font(systemFont(11)).foregroundColor(Color::secondary()));
        // An optional holding 0 still counts as present, so a zero depth shows "0.0 m"; only
        // nullopt removes the row.
        if (auto depthM = state->depthM()) {
            children.push_back(HStack(VerticalAlignment::center, 4,
                                      {Image::systemName("arrow.down.to.line"),
                                       Text::verbatim(Foundation::stringWithFormat("%.1f m", *depthM))})
                                   .font(Font::footnote())
                                   .foregroundColor(Color::secondary())
                                   .padding(EdgeSet::top, 2));
        }
        // One flag picks both the text and its colour: cyan "measuring…" in the water, grey "last
        // in-water reading" out of it.
        bool submerged = state->submerged();
        children.push_back(Text(submerged ? "measuring\u2026" : "last in-water reading")
                               .font(systemFont(10))
                               .foregroundColor(submerged ? Color::cyan() : Color::secondary())
                               .padding(EdgeSet::top, 2));
    } else {
        children.push_back(Text("Dip your wrist").font(Font::headline()).padding(EdgeSet::top, 6));
        children.push_back(Text("Submerge the watch to read the true water temperature where you're wading.")
                               .font(Font::footnote())
                               .foregroundColor(Color::secondary())
                               .multilineTextAlignment(HorizontalAlignment::center));
    }

    View screen = navigationTitle(
        ScrollView(
            Axis::vertical, true,
            VStack(HorizontalAlignment::center, 6, std::move(children)).padding(EdgeSet::horizontal, 6)),
        "Wade Mode");
    // The sensor is neither made nor started here: the screen only reaches its controller.
    screen = onAppear(screen, [controller = controller] { (void)controller.wrappedValue(); });
    return onDisappear(screen, [controller = controller] {
        const auto& current = controller.wrappedValue();
        // The delegate is cleared before the controller lets go, so the manager stops calling back
        // even if something else still holds it. Dropping the controller's reference then frees
        // the manager when it held the only one.
        if (auto manager = current->manager()) manager->setDelegate(nullptr);
        current->setManager(nullptr);
    });
}
