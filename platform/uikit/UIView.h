#pragma once

#include <memory>

#include "platform/uikit/Geometry.h"

namespace UIKit {

class UIView {
public:
    explicit UIView(CGRect frame = {}) : frame_(frame) {}
    virtual ~UIView() = default;

    CGRect frame() const { return frame_; }
    void setFrame(CGRect frame) { frame_ = frame; }
    CGRect bounds() const { return {{0, 0}, frame_.size}; }

private:
    CGRect frame_;
};

class UIViewController {
public:
    virtual ~UIViewController() = default;

    std::shared_ptr<UIView> view() const { return view_; }
    void setView(std::shared_ptr<UIView> view) { view_ = std::move(view); }

private:
    std::shared_ptr<UIView> view_;
};

// A window is a view that hosts a root view controller; it stays hidden until it is made key and visible.
class UIWindow : public UIView {
public:
    explicit UIWindow(CGRect frame) : UIView(frame) {}

    std::shared_ptr<UIViewController> rootViewController() const { return rootViewController_; }
    // The controller's view fills the window.
    void setRootViewController(std::shared_ptr<UIViewController> controller);

    void makeKeyAndVisible();
    bool isKeyWindow() const { return key_; }
    bool isHidden() const { return hidden_; }

private:
    std::shared_ptr<UIViewController> rootViewController_;
    bool key_ = false;
    bool hidden_ = true;
};

}  // namespace UIKit
