/*
 * Keeps one screen for the whole process, made on first use and never destroyed.
 */
#include "platform/uikit/UIScreen.h"

namespace UIKit {

UIScreen& UIScreen::mainScreen() {
    static UIScreen* screen = new UIScreen();
    return *screen;
}

CGRect UIScreen::bounds() const {
    return bounds_;
}

void UIScreen::setBounds(CGRect bounds) {
    bounds_ = bounds;
}

}  // namespace UIKit
