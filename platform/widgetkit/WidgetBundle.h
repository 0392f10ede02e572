#pragma once

#include <concepts>
#include <functional>
#include <vector>

#include "platform/widgetkit/NSExtensionMain.h"
#include "platform/widgetkit/Widget.h"

namespace WidgetKit {

using WidgetList = std::vector<AnyWidget>;

// The widgets that the extension's principal bundle lists, in its order; empty before a bundle main ran.
WidgetList principalWidgets();
void setPrincipalBundle(std::function<WidgetList()> body);

// The extension's main type: its body lists its widgets in order. `Bundle::main` is the static bundle main
// that the extension's main function calls: it makes the bundle the extension's principal and starts the
// extension.
template <typename Bundle>
class WidgetBundle {
  public:
    static int main(int argc, char** argv) {
        setPrincipalBundle([] { return Bundle().body(); });
        return NSExtensionMain(argc, argv);
    }
};

}  // namespace WidgetKit
