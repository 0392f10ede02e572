/*
 * Builds simple screen views as fixed nodes. ScrollView records its axis keyword and indicator
 * flag over its single child, Divider is a bare node, and Capsule is a shape with its corner
 * style. background appends a modifier that holds the content view. navigationTitle wraps the view
 * so the title's key, arguments and resolved text are recorded each time it is built.
 */
#include "platform/ui/ScreenViews.h"

#include "platform/ui/Drawing.h"

namespace UI {

ScrollView::ScrollView(Axis axis, bool showsIndicators, View content)
    : View(View::node("ScrollView",
                      {{"axes", Keyword{axis == Axis::vertical ? "vertical" : "horizontal"}},
                       {"showsIndicators", showsIndicators}},
                      {std::move(content)})) {}

Divider::Divider() : View(View::node("Divider")) {}

Capsule::Capsule(RoundedCornerStyle style)
    : Shape("Capsule",
            {{"style", Keyword{style == RoundedCornerStyle::continuous ? "continuous" : "circular"}}}) {}

View background(const View& view, View content, Alignment alignment) {
    // The alignment is written by its name as a keyword, and the content view is passed apart from
    // the modifier's attributes.
    return view.modifier({"background", {{"alignment", Keyword{name(alignment)}}}, {}}, {std::move(content)});
}

View navigationTitle(const View& view, Foundation::LocalizedStringResource title) {
    // An empty view stays empty and gets no title modifier.
    if (view.isEmpty()) return view;
    return BuiltView([view, title = std::move(title)](const EnvironmentValues& environment) {
        Node node = view.build(environment);
        // Looked up when drawn, like a text.
        node.modifiers.push_back(
            {"navigationTitle",
             {{"key", title.key()}, {"arguments", title.arguments()}, {"text", title.resolved()}},
             {}});
        return node;
    });
}

}  // namespace UI
