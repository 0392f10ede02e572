#pragma once

#include "platform/uikit/Geometry.h"

namespace UIKit {

// The device's screen. The stand-in device is a 393 x 852 point phone; tests may give it another size.
class UIScreen {
public:
    static UIScreen& mainScreen();

    CGRect bounds() const;
    void setBounds(CGRect bounds);

private:
    UIScreen() = default;
    CGRect bounds_ = CGRectMake(0, 0, 393, 852);
};

}  // namespace UIKit
