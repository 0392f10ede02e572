#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/widgetkit/ActivityConfiguration.h"

namespace activity_test {

// Every presentation of an activity as the host prints it: name, link, then the view tree.
std::string dumpPresentations(const UI::View& lockScreen, const WidgetKit::DynamicIsland& island);

template <typename Configuration, typename Context>
std::string dumpPresentations(const Configuration& configuration, const Context& context) {
    return dumpPresentations(configuration.lockScreen(context), configuration.dynamicIsland(context));
}

// Compares with golden/<name>.txt beside the tests; BROOKWISE_UPDATE_GOLDEN=1 rewrites the file instead.
void expectGolden(const std::string& name, const std::string& actual);

// The clock the timers read, fixed at 2025-06-15T15:06:40Z.
constexpr double kNow = 1'750'000'000.0;
class FixedClock {
  public:
    std::shared_ptr<Foundation::ManualClock> clock = std::make_shared<Foundation::ManualClock>(kNow);

  private:
    Foundation::ScopedClock scoped_{clock};
};

}  // namespace activity_test
