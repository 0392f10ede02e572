#pragma once

#include <memory>

#include "platform/ui/Environment.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"
#include "watch-app/wade-mode/WadeModeController.h"

// The wade-mode screen: a prompt to put the watch in the water, the last water reading, or a sensor failure.
// Each new screen owns a new controller, made when the screen is first drawn.
struct WadeModeView {
    UI::StateObject<WadeModeController> controller{[] { return std::make_shared<WadeModeController>(); }};

    UI::View body(const UI::EnvironmentValues& environment) const;
};
