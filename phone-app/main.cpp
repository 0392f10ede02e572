#include <iostream>
#include <string_view>

#include "phone-app/host/AppDelegate.h"
#include "platform/uikit/ClassRegistry.h"
#include "platform/uikit/UIApplicationMain.h"
#include "platform/watchconnectivity/WCLink.h"

namespace {

// The stand-in system has no watch unless told: "--watch paired,installed,reachable" (any of the three, comma
// separated) gives the phone's default session a watch in that state. No watch app runs at the other end, so
// what the phone sends waits in the link.
void pairStandInWatch(int argc, char** argv) {
    using namespace WatchConnectivity;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string_view(argv[i]) != "--watch") continue;
        WCLinkConditions conditions;
        conditions.paired = conditions.watchAppInstalled = conditions.reachable = false;
        std::string_view states = argv[i + 1];
        while (!states.empty()) {
            auto comma = states.find(',');
            auto state = states.substr(0, comma);
            if (state == "paired") {
                conditions.paired = true;
            } else if (state == "installed") {
                conditions.watchAppInstalled = true;
            } else if (state == "reachable") {
                conditions.reachable = true;
            } else if (!state.empty()) {
                std::cerr << "Brookwise: --watch knows paired, installed and reachable, not \"" << state
                          << "\"\n";
            }
            states = comma == std::string_view::npos ? std::string_view() : states.substr(comma + 1);
        }
        WCSession::setDefaultSession(WCSession::create(WCLink::create(conditions)->end(WCDevice::phone)));
        return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    pairStandInWatch(argc, argv);
    return UIKit::UIApplicationMain(argc, argv, std::nullopt, UIKit::NSStringFromClass<AppDelegate>());
}
