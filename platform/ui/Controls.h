#pragma once

#include <functional>

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace UI {

// A button: its label, and an action that a tap runs on the main thread.
class Button : public View {
  public:
    Button(View label, std::function<void()> action);
};

// Runs `action` once a touch on `view` has lasted `minimumDuration` seconds without moving more than
// `maximumDistance` points; a shorter or moving touch does nothing.
View onLongPressGesture(const View& view, double minimumDuration, double maximumDistance,
                        std::function<void()> action);

// Whether a press of `seconds`, moving `distance` points (either way) before it ends, is a long press of that
// kind.
bool recognizesLongPress(double minimumDuration, double maximumDistance, double seconds, double distance);

// Whether a touch that slid `distance` points (either way) from where it went down still ends on the control,
// so that a button takes it; the platform cancels the press once the touch leaves the control's bounds. With
// no layout here, every control counts as the platform's minimum touch target, 44 points across, touched at
// its centre: a slide of more than 22 points leaves it.
bool endsOnControl(double distance);

// The accent colour of the controls in `view`.
View tint(const View& view, const Color& color);

}  // namespace UI
