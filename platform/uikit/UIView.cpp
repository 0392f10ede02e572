/*
 * Setting a root controller sizes its view to the window's bounds; showing the window marks it
 * key.
 */
#include "platform/uikit/UIView.h"

namespace UIKit {

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller) {
    rootViewController_ = std::move(controller);
    if (rootViewController_ && rootViewController_->view()) rootViewController_->view()->setFrame(bounds());
}

void UIWindow::makeKeyAndVisible() {
    key_ = true;
    hidden_ = false;
}

}  // namespace UIKit
