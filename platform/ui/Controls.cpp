/*
 * Builds the controls that a screen's drawing collects. A button or a long-press view builds its
 * content, records a Control with the drawing when the environment has one, and returns the node.
 * The two predicates decide from a touch's time and movement whether it counts.
 */
#include "platform/ui/Controls.h"

#include <cmath>

#include "platform/ui/Drawing.h"

namespace UI {

Button::Button(View label, std::function<void()> action)
    : View(BuiltView(
          [label = std::move(label), action = std::move(action)](const EnvironmentValues& environment) {
              Node node{"Button", {}, {}, {label.build(environment)}};
              if (auto drawing = Drawing::in(environment))
                  drawing->addControl(Control{Control::Kind::button, node, 0, 0, action});
              return node;
          })) {}

View onLongPressGesture(const View& view, double minimumDuration, double maximumDistance,
                        std::function<void()> action) {
    // An empty view stays empty: it records no control and gets no modifier.
    if (view.isEmpty()) return view;
    return BuiltView([view, minimumDuration, maximumDistance,
                      action = std::move(action)](const EnvironmentValues& environment) {
        Node node = view.build(environment);
        if (auto drawing = Drawing::in(environment))
            drawing->addControl(
                Control{Control::Kind::longPress, node, minimumDuration, maximumDistance, action});
        // The modifier is appended only after the Control has been recorded, so the Control's
        // label does not carry it.
        node.modifiers.push_back(
            {"onLongPressGesture",
             {{"minimumDuration", minimumDuration}, {"maximumDistance", maximumDistance}},
             {}});
        return node;
    });
}

bool recognizesLongPress(double minimumDuration, double maximumDistance, double seconds, double distance) {
    // A 0.5 second, 10 point gesture recognizes a 0.5 second press that moved -8 points, because
    // the sign is dropped.
    return seconds >= minimumDuration && std::fabs(distance) <= maximumDistance;
}

bool endsOnControl(double distance) {
    constexpr double halfTarget = 22;
    return std::fabs(distance) <= halfTarget;
}

View tint(const View& view, const Color& color) {
    return view.modifier({"tint", {{"", color}}, {}});
}

}  // namespace UI
