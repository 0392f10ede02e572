#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Environment.h"
#include "platform/ui/Node.h"
#include "platform/ui/ObservableObject.h"
#include "platform/ui/View.h"

namespace UI {

// A control that a person can use on a drawn screen: what it shows and what using it does.
struct Control {
    enum class Kind { button, longPress };
    Kind kind = Kind::button;
    Node label;                    // as drawn, without the modifiers applied after the control
    double minimumDuration = 0;    // long press: how long the touch must last
    double maximumDistance = 0;    // long press: how far it may move before that
    std::function<void()> action;  // runs on the main thread
};

// What one drawing of a screen collects besides its tree: the state objects its views read (a change of one
// draws the screen again), its controls, its appear and disappear actions and the screens it presents. The
// host puts it into the environment; views built outside a host find none and draw only.
class Drawing {
  public:
    // Presents a sheet's screen while `presented`; `content` makes the screen when it is presented anew.
    using Presenter = std::function<std::optional<Node>(const void* identity, bool presented,
                                                        const std::function<View()>& content,
                                                        const EnvironmentValues& environment)>;

    explicit Drawing(Presenter presenter = nullptr) : presenter_(std::move(presenter)) {}

    static const EnvironmentKey<std::shared_ptr<Drawing>>& key();
    // The drawing in progress, or nullptr outside a host.
    static Drawing* in(const EnvironmentValues& environment);

    void read(std::shared_ptr<ObservableObject> object);
    void addControl(Control control) { controls_.push_back(std::move(control)); }
    void addAppearAction(std::function<void()> action) { appearActions_.push_back(std::move(action)); }
    void addDisappearAction(std::function<void()> action) { disappearActions_.push_back(std::move(action)); }
    // The presented screen's tree, or nothing when it is not presented (or there is no host).
    std::optional<Node> present(const void* identity, bool presented, const std::function<View()>& content,
                                const EnvironmentValues& environment) const;
    // The drawing is over: it presents nothing any more.
    void finish() { presenter_ = nullptr; }

    const std::vector<std::shared_ptr<ObservableObject>>& objects() const { return objects_; }
    const std::vector<Control>& controls() const { return controls_; }
    const std::vector<std::function<void()>>& appearActions() const { return appearActions_; }
    const std::vector<std::function<void()>>& disappearActions() const { return disappearActions_; }

  private:
    Presenter presenter_;
    std::vector<std::shared_ptr<ObservableObject>> objects_;
    std::vector<Control> controls_;
    std::vector<std::function<void()>> appearActions_;
    std::vector<std::function<void()>> disappearActions_;
};

// A view built by a function of its environment: how the frameworks on top of the view layer add nodes and
// modifiers that act while a screen is drawn (controls, presentations, state).
class BuiltView : public View {
  public:
    explicit BuiltView(std::function<Node(const EnvironmentValues&)> build)
        : View(Builder(std::move(build))) {}
};

}  // namespace UI
