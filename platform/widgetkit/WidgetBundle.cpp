/*
 * Keeps the process's principal bundle as a function that returns its widgets; a bundle main sets
 * it and a mutex guards it. NSExtensionMain turns each widget into its configuration and runs a
 * WidgetHost over them, returning the host's status.
 */
#include "platform/widgetkit/WidgetBundle.h"

#include <iostream>
#include <mutex>

#include "platform/foundation/ProcessInfo.h"
#include "platform/widgetkit/WidgetHost.h"

namespace WidgetKit {

namespace {
std::mutex principalMutex;
std::function<WidgetList()>& principal() {
    static std::function<WidgetList()> body;
    return body;
}
}  // namespace

WidgetList principalWidgets() {
    std::function<WidgetList()> body;
    {
        std::lock_guard lock(principalMutex);
        // The function is copied under the lock and called after the lock is released, so a body
        // that reads or sets the principal cannot deadlock on the mutex.
        body = principal();
    }
    return body ? body() : WidgetList{};
}

void setPrincipalBundle(std::function<WidgetList()> body) {
    std::lock_guard lock(principalMutex);
    principal() = std::move(body);
}

}  // namespace WidgetKit

int NSExtensionMain(int argc, char** argv) {
    Foundation::ProcessInfo::processInfo().setArguments(argc, argv);
    std::vector<WidgetKit::WidgetConfiguration> configurations;
    for (auto& widget : WidgetKit::principalWidgets()) configurations.push_back(widget.body());
    if (configurations.empty()) {
        std::cerr << "no widget bundle: the extension's main must start it through its bundle main\n";
        return 1;
    }
    // argv[0] is skipped when present; argc 0 gives an empty range.
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    int status = WidgetKit::WidgetHost(std::move(configurations)).run(arguments, std::cout, std::cerr);
    std::cout.flush();
    return status;
}
