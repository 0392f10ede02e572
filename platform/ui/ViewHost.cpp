/*
 * Hosts a view and drives its drawings: a root Screen and the sheets it presents, each keyed by
 * its binding's identity, are drawn again when an object read by the last drawing reports a change
 * through the shared dirty flag. Appear and disappear actions are queued while drawing or closing
 * and run afterwards. press finds a control in the topmost screen by the label it shows and
 * decides from the touch's length and distance whether it acts.
 */
#include "platform/ui/ViewHost.h"

#include <set>

#include "platform/foundation/Date.h"
#include "platform/ui/Controls.h"
#include "platform/ui/RelativeDateText.h"

namespace UI {

namespace {
// A screen whose appear actions keep changing what it draws is drawn this many times at most in one go.
constexpr int maximumPasses = 16;

// Whether the node, or a node inside it (modifier content aside), shows `label` as its text or as the name of
// its symbol.
bool showsLabel(const Node& node, std::string_view label) {
    // Only string values of these four attributes are compared; other property kinds never match.
    for (const char* name : {"text", "verbatim", "systemName", "systemImage"}) {
        auto value = node.attribute(name);
        if (value && std::holds_alternative<std::string>(*value) && std::get<std::string>(*value) == label)
            return true;
    }
    for (auto& child : node.children)
        if (showsLabel(child, label)) return true;
    return false;
}
}  // namespace

ViewHost::ViewHost(View content, EnvironmentValues environment) : environment_(std::move(environment)) {
    root_.content = std::move(content);
    screen();
}

ViewHost::~ViewHost() {
    // Closing first queues the disappear actions of every screen, which then run before the host
    // goes.
    close(root_);
    runPendingActions();
}

Node ViewHost::screen() {
    // Each pass draws only if something observed changed, then runs queued actions, which may
    // change state again: an appear action that sets a state makes the second pass draw. The cap
    // stops a screen that dirties itself on every pass.
    for (int pass = 0; pass < maximumPasses && (*dirty_ || !pending_.empty()); ++pass) {
        if (dirty_->exchange(false)) {
            root_.tree = draw(root_, environment_);
            ++drawings_;
        }
        runPendingActions();
    }
    // A copy: relative dates are refreshed against the clock in what is returned, not in the
    // stored tree.
    Node shown = root_.tree;
    refreshRelativeDates(shown, Foundation::Date::now());
    return shown;
}

Node ViewHost::draw(Screen& screen, const EnvironmentValues& environment) {
    std::set<const void*> presented;
    auto drawing = std::make_shared<Drawing>(
        [this, &screen, &presented](const void* identity, bool isPresented,
                                    const std::function<View()>& content,
                                    const EnvironmentValues& inner) -> std::optional<Node> {
            // One screen per binding; a second sheet on the same binding presents nothing.
            if (!isPresented || !presented.insert(identity).second) return std::nullopt;
            // A sheet's Screen is made, and its content taken, on its first presentation; later
            // drawings redraw it in the environment the presenting view gives.
            auto& sheet = screen.sheets[identity];
            if (!sheet) {
                sheet = std::make_unique<Screen>();
                sheet->content = content();
            }
            sheet->tree = draw(*sheet, inner);
            return sheet->tree;
        });
    EnvironmentValues drawingEnvironment = environment;
    drawingEnvironment.set(Drawing::key(), drawing);
    Node tree = screen.content.build(drawingEnvironment);
    drawing->finish();

    // Sheets this drawing did not present are closed, which queues their disappear actions, and
    // dropped.
    for (auto it = screen.sheets.begin(); it != screen.sheets.end();) {
        if (presented.count(it->first)) {
            ++it;
        } else {
            close(*it->second);
            it = screen.sheets.erase(it);
        }
    }
    screen.subscriptions.clear();
    // Only objects read in this drawing are observed; each observer holds its own reference to the
    // dirty flag.
    for (auto& object : drawing->objects())
        screen.subscriptions.push_back(
            object->observe([dirty = dirty_](std::string_view) { *dirty = true; }));
    // Appear actions are taken from a screen's first drawing only.
    if (!screen.appeared) {
        screen.appeared = true;
        for (auto& action : drawing->appearActions()) pending_.push_back(action);
    }
    screen.drawing = std::move(drawing);
    return tree;
}

void ViewHost::close(Screen& screen) {
    for (auto& [identity, sheet] : screen.sheets) close(*sheet);
    screen.sheets.clear();
    screen.subscriptions.clear();
    if (screen.drawing) {
        for (auto& action : screen.drawing->disappearActions()) pending_.push_back(action);
    }
}

void ViewHost::runPendingActions() {
    while (!pending_.empty()) {
        // Actions may queue more; moving them out first sends those to a new batch that the loop
        // picks up.
        auto actions = std::move(pending_);
        pending_.clear();
        for (auto& action : actions) action();
    }
}

ViewHost::Screen& ViewHost::topmost() {
    Screen* top = &root_;
    while (!top->sheets.empty()) top = top->sheets.begin()->second.get();
    return *top;
}

ViewHost::Touch ViewHost::press(std::string_view label, double seconds, double distance) {
    screen();
    Screen& top = topmost();
    if (!top.drawing) return Touch::missed;
    // A copy: the action may draw the screen again.
    auto controls = top.drawing->controls();
    // The first control whose label matches decides: a rejected touch returns ignored without
    // trying later controls.
    for (auto& control : controls) {
        if (!showsLabel(control.label, label)) continue;
        bool taken =
            control.kind == Control::Kind::button
                ? endsOnControl(distance)
                : recognizesLongPress(control.minimumDuration, control.maximumDistance, seconds, distance);
        if (!taken) return Touch::ignored;
        if (control.action) control.action();
        return Touch::performed;
    }
    return Touch::missed;
}

}  // namespace UI
