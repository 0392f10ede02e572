#pragma once

#include <concepts>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/ProcessInfo.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewHost.h"

namespace UI {

// The one kind of scene here: a group of windows that each show the same content (a watch shows one).
class WindowGroup {
  public:
    explicit WindowGroup(View content) : content_(std::move(content)) {}
    const View& content() const { return content_; }

  private:
    View content_;
};

// An app: a value whose body is its scene.
template <typename A>
concept App = std::default_initializable<A> && requires(const A& app) {
    { app.body() } -> std::convertible_to<WindowGroup>;
};

// The platform's app life cycle for the app type A. The launch arguments become the process's; the app is
// created once, its scene is asked for once, and the window shows the scene's content for as long as the app
// runs. `system` then plays the device and the person holding it on the main thread, which pumps the main
// queue; what it returns is the exit status. The window closes before the app goes away.
template <App A>
int appMain(std::vector<std::string> launchArguments, const std::function<int(ViewHost& window)>& system) {
    Foundation::ProcessInfo::processInfo().setArguments(std::move(launchArguments));
    A app{};
    WindowGroup scene = app.body();
    int status = 0;
    {
        ViewHost window(scene.content());
        status = system(window);
    }
    return status;
}

}  // namespace UI
