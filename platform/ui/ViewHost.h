#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/ui/Drawing.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Node.h"
#include "platform/ui/View.h"

namespace UI {

// The system's side of one window. It draws the content when installed and draws it again only when a state
// object that the last drawing read has changed; it presents the sheets the content asks for, runs the appear
// and disappear actions, and lets a person use the controls of the topmost screen. Main thread only.
class ViewHost {
  public:
    enum class Touch {
        missed,     // no control of the topmost screen shows that label
        performed,  // the control ran its action
        ignored,    // the control did not take the touch as its gesture
    };

    explicit ViewHost(View content, EnvironmentValues environment = {});
    // The window closes: the disappear actions run, those of presented sheets first.
    ~ViewHost();
    ViewHost(const ViewHost&) = delete;
    ViewHost& operator=(const ViewHost&) = delete;

    // What the window shows now: drawn again first if needed, with relative dates brought to the current
    // time.
    Node screen();
    bool needsDrawing() const { return *dirty_; }
    std::size_t drawingCount() const { return drawings_; }

    // A tap on the control that shows `label` (a text as shown, or the name of a symbol).
    Touch tap(std::string_view label) { return press(label, 0, 0); }
    // A touch held for `seconds` that moves `distance` points (either way) before it ends or is recognised. A
    // button takes any touch that ends on it (endsOnControl); one that slid off is cancelled (ignored).
    Touch press(std::string_view label, double seconds, double distance = 0);

  private:
    struct Screen {
        View content;
        Node tree;
        std::shared_ptr<Drawing> drawing;
        std::map<const void*, std::unique_ptr<Screen>> sheets;
        std::vector<ObservableObject::Subscription> subscriptions;
        bool appeared = false;
    };

    Node draw(Screen& screen, const EnvironmentValues& environment);
    void close(Screen& screen);
    void runPendingActions();
    Screen& topmost();

    Screen root_;
    EnvironmentValues environment_;
    std::shared_ptr<std::atomic<bool>> dirty_ = std::make_shared<std::atomic<bool>>(true);
    std::vector<std::function<void()>> pending_;
    std::size_t drawings_ = 0;
};

}  // namespace UI
