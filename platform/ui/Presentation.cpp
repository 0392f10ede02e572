/*
 * Adds presentation and lifecycle modifiers by wrapping a view in a BuiltView that builds the
 * inner view and then appends a modifier. When the environment provides a Drawing, sheet records a
 * read of the binding's source and asks the drawing to present the content, placing any returned
 * screen in the modifier's content. The lifecycle helpers register their actions with the drawing
 * in the same way. An empty view is returned unchanged, with no modifier added.
 */
#include "platform/ui/Presentation.h"

#include "platform/ui/Drawing.h"

namespace UI {

View sheet(const View& view, Binding<bool> isPresented, std::function<View()> content) {
    if (view.isEmpty()) return view;
    return BuiltView([view, isPresented = std::move(isPresented),
                      content = std::move(content)](const EnvironmentValues& environment) {
        Node node = view.build(environment);
        bool presented = isPresented.get();
        // isPresented records the binding's value at build time, and onDismiss is always dumped as
        // none.
        Modifier modifier{"sheet", {{"isPresented", presented}, {"onDismiss", std::monostate{}}}, {}};
        if (auto drawing = Drawing::in(environment)) {
            drawing->read(isPresented.source());
            // The drawing gets the binding's identity and current value; if it returns no screen,
            // the modifier's content stays empty.
            if (auto screen = drawing->present(isPresented.identity(), presented, content, environment))
                modifier.content.push_back(std::move(*screen));
        }
        node.modifiers.push_back(std::move(modifier));
        return node;
    });
}

namespace {
View lifecycleAction(const View& view, const char* name, std::function<void()> action, bool appear) {
    if (view.isEmpty()) return view;
    return BuiltView([view, name, action = std::move(action), appear](const EnvironmentValues& environment) {
        Node node = view.build(environment);
        if (auto drawing = Drawing::in(environment)) {
            if (appear) {
                drawing->addAppearAction(action);
            } else {
                drawing->addDisappearAction(action);
            }
        }
        // The modifier carries no attributes; the action is registered only with the drawing and
        // never appears in the dump.
        node.modifiers.push_back({name, {}, {}});
        return node;
    });
}
}  // namespace

View onAppear(const View& view, std::function<void()> action) {
    return lifecycleAction(view, "onAppear", std::move(action), true);
}

View onDisappear(const View& view, std::function<void()> action) {
    return lifecycleAction(view, "onDisappear", std::move(action), false);
}

}  // namespace UI
