#pragma once

#include <optional>
#include <string>

namespace UIKit {

// The app's entry into the system. It records the launch arguments in ProcessInfo, makes the application (the
// principal class, else UIApplication) and the delegate from their class names, launches the delegate on the
// main queue and then runs the main queue until the app is told to end.
//
// The stand-in system reads its own arguments from the command line:
//   --bundle DIR                    the app's bundle folder (default: the executable's folder)
//   --open-url URL                  opens URL in the app after launch
//   --continue-activity TYPE[:URL]  continues a user activity of TYPE (with URL as its web page) after launch
// Each delivery is answered by one line on the device console:
//   "open-url <url> -> <answer>", "continue-activity <type> [<url>] -> <answer>", where <answer> is
//   "handled by <who>[, <who>...]", "not handled", or "not a URL" (nothing delivered).
// Once the deliveries are made and nothing holds the app open (UIApplication::holdOpen), the main loop ends
// and this returns 0; it returns 1 when the application or delegate class is unknown.
int UIApplicationMain(int argc, char** argv, const std::optional<std::string>& principalClassName,
                      const std::optional<std::string>& delegateClassName);

}  // namespace UIKit
