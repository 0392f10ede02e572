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
//   --open-url URL                  opens URL in the app after launch (repeatable)
//   --continue-activity TYPE[:URL]  continues a user activity of TYPE (with URL as its web page) after launch
//                                   (repeatable)
//   --watch paired[,installed]      the phone has a watch in that state, with no watch app running on it
//   --link PATH                     the phone is paired with the watch whose app joins at the Unix-domain socket
//                                   PATH (the phone listens there)
//   --audio-source silence|tone     what the microphone hears
//   --audio-inputs LIST             the device's audio inputs, of builtin, headset, linein, usb, bluetooth
// Without --watch or --link no watch is paired. Each delivery is answered by one line on the device console:
//   "open-url <url> -> <answer>", "continue-activity <type> [<url>] -> <answer>", where <answer> is
//   "handled by <who>[, <who>...]", "not handled", or "not a URL" (nothing delivered).
// Once the deliveries are made and nothing holds the app open (UIApplication::holdOpen), the main loop ends
// and this returns 0. It returns 64 when one of the options above lacks its value, is given twice (all but the
// two deliveries) or has a value it does not know, and 1 when the application or delegate class is unknown or
// the socket of --link cannot be made.
int UIApplicationMain(int argc, char** argv, const std::optional<std::string>& principalClassName,
                      const std::optional<std::string>& delegateClassName);

}  // namespace UIKit
