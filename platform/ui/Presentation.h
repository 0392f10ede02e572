#pragma once

#include <functional>

#include "platform/ui/State.h"
#include "platform/ui/View.h"

namespace UI {

// Presents the screen that `content` makes over the whole screen while `isPresented` holds true. The screen
// is made anew each time it is presented and kept, with its state, until it is dismissed.
View sheet(const View& view, Binding<bool> isPresented, std::function<View()> content);

// Run on the main thread when the screen that holds `view` is presented, and when it goes away; the disappear
// actions are those of the screen's last drawing.
View onAppear(const View& view, std::function<void()> action);
View onDisappear(const View& view, std::function<void()> action);

}  // namespace UI
