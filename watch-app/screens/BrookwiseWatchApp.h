#pragma once

#include "platform/ui/App.h"
#include "platform/ui/State.h"
#include "watch-app/session/WatchSessionDelegate.h"

// The watch app: one window showing the main screen, with the process's session delegate in its environment.
struct BrookwiseWatchApp {
    // Its first use, when the app's scene is made at launch, creates the shared session delegate.
    UI::StateObject<WatchSessionDelegate> session{[] { return WatchSessionDelegate::shared(); }};

    UI::WindowGroup body() const;
};
