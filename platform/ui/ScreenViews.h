#pragma once

#include "platform/foundation/LocalizedString.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

namespace UI {

enum class Axis { horizontal, vertical };

// Content that scrolls along an axis when it is longer than the screen.
class ScrollView : public View {
  public:
    explicit ScrollView(View content) : ScrollView(Axis::vertical, true, std::move(content)) {}
    ScrollView(Axis axis, bool showsIndicators, View content);
};

// A thin line across the stack it is in.
class Divider : public View {
  public:
    Divider();
};

enum class RoundedCornerStyle { circular, continuous };

// A rectangle whose short sides are half circles.
class Capsule : public Shape {
  public:
    explicit Capsule(RoundedCornerStyle style = RoundedCornerStyle::circular);
};

// Draws `content` behind `view`, in the space `view` takes.
View background(const View& view, View content, Alignment alignment = Alignment::center);

// The title that the navigation bar shows while `view` is on screen.
View navigationTitle(const View& view, Foundation::LocalizedStringResource title);

}  // namespace UI
