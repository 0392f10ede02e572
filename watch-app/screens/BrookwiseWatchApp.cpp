/*
 * Builds the one window: the main screen, with the session delegate placed in its environment.
 */
#include "watch-app/screens/BrookwiseWatchApp.h"

#include "watch-app/screens/ContentView.h"

UI::WindowGroup BrookwiseWatchApp::body() const {
    return UI::WindowGroup(UI::environmentObject(UI::View(ContentView{}), session.wrappedValue()));
}
