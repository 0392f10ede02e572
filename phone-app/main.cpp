/*
 * Hands control to UIKit's application loop, naming AppDelegate as its delegate class.
 */
#include "phone-app/host/AppDelegate.h"
#include "platform/uikit/ClassRegistry.h"
#include "platform/uikit/UIApplicationMain.h"

int main(int argc, char** argv) {
    return UIKit::UIApplicationMain(argc, argv, std::nullopt, UIKit::NSStringFromClass<AppDelegate>());
}
