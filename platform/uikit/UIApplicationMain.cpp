#include "platform/uikit/UIApplicationMain.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/ProcessInfo.h"
#include "platform/foundation/URL.h"
#include "platform/uikit/ClassRegistry.h"
#include "platform/uikit/DeviceConsole.h"
#include "platform/uikit/UIApplication.h"
#include "platform/watchconnectivity/WCLink.h"
#include "platform/watchconnectivity/WCSession.h"
#include "platform/watchconnectivity/WCSocketLink.h"

namespace UIKit {

namespace {

// Exit status for a misused system option, returned before anything is launched.
constexpr int usageError = 64;

// One --open-url or --continue-activity request, kept in command-line order so the deliveries run
// in that order.
struct Delivery {
    enum class Kind { openURL, continueActivity };
    Kind kind;
    std::string text;
};

// Each optional stays empty while its option is absent, which is how a second use is detected;
// deliveries keeps every repeat.
struct SystemArguments {
    std::optional<std::string> bundlePath;
    std::vector<Delivery> deliveries;
    std::optional<std::string> watch;
    std::optional<std::string> link;
};

// Splits at each comma without trimming and keeps empty fields between or before commas: "a,,b"
// gives a, an empty item, b. A trailing comma adds nothing, because the remainder is then empty
// and the loop stops.
std::vector<std::string_view> items(std::string_view list) {
    std::vector<std::string_view> out;
    while (!list.empty()) {
        auto comma = list.find(',');
        out.push_back(list.substr(0, comma));
        // With no comma left, the rest was the last item, so the view is emptied to end the loop.
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return out;
}

// Checks a comma-separated list against the names it may hold; returns the first stranger.
std::optional<std::string> stranger(std::string_view list, std::initializer_list<std::string_view> names) {
    for (auto item : items(list)) {
        // Matching is exact and case-sensitive; the first item not among names is returned.
        if (std::find(names.begin(), names.end(), item) == names.end()) return std::string(item);
    }
    return std::nullopt;
}

// Reads the options of the stand-in system; the error when one is given wrongly.
std::optional<std::string> readSystemArguments(const std::vector<std::string>& arguments, SystemArguments& out) {
    // The audio options are only checked here, not stored in out, but they share the once-only
    // rule with the stored options.
    std::optional<std::string> audioSource;
    std::optional<std::string> audioInputs;
    // Starts at 1 to skip the program path.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const auto& name = arguments[i];
        bool repeatable = name == "--open-url" || name == "--continue-activity";
        // Each option maps either to a repeatable delivery or to the one slot it may fill; any
        // other word maps to neither.
        std::optional<std::string>* once = name == "--bundle"         ? &out.bundlePath
                                           : name == "--watch"        ? &out.watch
                                           : name == "--link"         ? &out.link
                                           : name == "--audio-source" ? &audioSource
                                           : name == "--audio-inputs" ? &audioInputs
                                                                      : nullptr;
        if (!repeatable && !once) continue;  // the app's own launch arguments, and --script-console
        // An option in the last position has no value. Otherwise the value is taken by advancing
        // i, so it is never looked at as an option itself: "--open-url --bundle" makes "--bundle"
        // the URL text.
        if (i + 1 >= arguments.size()) return name + " needs a value";
        const auto& value = arguments[++i];
        if (once) {
            // A filled slot means the option came before; the repeat is refused rather than
            // overwriting it.
            if (*once) return name + " is given twice";
            *once = value;
        } else {
            out.deliveries.push_back(
                {name == "--open-url" ? Delivery::Kind::openURL : Delivery::Kind::continueActivity, value});
        }
    }
    // Values are checked only after every word is read, so the order of options on the line does
    // not matter.
    if (out.watch) {
        // Needed because an empty list yields no items, so stranger would let an empty value pass.
        if (out.watch->empty()) return "--watch needs paired, installed or both";
        if (auto word = stranger(*out.watch, {"paired", "installed"})) {
            if (*word == "reachable")
                return "--watch: a watch is reachable only while its app runs joined through --link PATH";
            return "--watch knows paired and installed, not \"" + *word + "\"";
        }
        // Checked after the state words, so a bad word is reported before the conflict with
        // --link.
        if (out.link) return "--watch and --link cannot be combined: a watch joined through --link is paired";
    }
    if (audioSource && *audioSource != "silence" && *audioSource != "tone")
        return "--audio-source is silence or tone, not \"" + *audioSource + "\"";
    if (audioInputs) {
        // The first unknown input name in the list is the one reported.
        if (auto word = stranger(*audioInputs, {"builtin", "headset", "linein", "usb", "bluetooth"}))
            return "--audio-inputs knows builtin, headset, linein, usb and bluetooth, not \"" + *word + "\"";
    }
    return std::nullopt;
}

// Gives the phone's default watch session the watch the options describe: none, one in a given state with no
// app running, or the watch app joined at a socket. Returns the socket's end, to be closed at the end.
std::shared_ptr<WatchConnectivity::WCSocketLinkEnd> pairWatch(const SystemArguments& system) {
    using namespace WatchConnectivity;
    // --link is taken first here, though readSystemArguments already refuses it together with
    // --watch.
    if (system.link) {
        // UIApplicationMain reports a Foundation::Error thrown while setting up the link as a
        // --link failure and returns 1.
        auto end = WCSocketLinkEnd::open(WCDevice::phone, *system.link);
        WCSession::setDefaultSession(WCSession::create(end));
        return end;
    }
    if (system.watch) {
        WCLinkConditions conditions;
        // For example, "--watch paired" sets paired and leaves watchAppInstalled false; "--watch
        // installed" sets only watchAppInstalled.
        auto states = items(*system.watch);
        auto has = [&](std::string_view state) { return std::find(states.begin(), states.end(), state) != states.end(); };
        conditions.paired = has("paired");
        conditions.watchAppInstalled = has("installed");
        // No watch app runs in this mode, so the phone never sees one reachable.
        conditions.reachable = false;
        WCSession::setDefaultSession(WCSession::create(WCLink::create(conditions)->end(WCDevice::phone)));
    }
    // With no --link there is no socket end to close later, whether or not a watch was set up.
    return nullptr;
}

// handled is what the delegate returned, and handlers are the names noted during the delivery.
// When the delegate returned true and no one noted anything, the delegate itself is credited;
// names noted when it returned false are dropped. For example, handled with {"tester"} gives
// "handled by tester".
std::string answer(bool handled, const std::vector<std::string>& handlers) {
    if (!handled) return "not handled";
    if (handlers.empty()) return "handled by the app delegate";
    std::string out = "handled by ";
    for (std::size_t i = 0; i < handlers.size(); ++i) out += (i ? ", " : "") + handlers[i];
    return out;
}

// Text that does not parse is reported and never reaches the delegate. With no delegate the answer
// is "not handled".
void deliverURL(UIApplication& application, UIApplicationDelegate* delegate, const std::string& text) {
    auto url = Foundation::URL::parse(text);
    if (!url) {
        DeviceConsole::writeLine("open-url " + text + " -> not a URL");
        return;
    }
    // begin and finish enclose only the delegate call, so notes made during it are credited to
    // this delivery alone.
    HandlingReport::begin();
    bool handled = delegate && delegate->applicationOpenURL(application, *url, Foundation::Dictionary{});
    auto handlers = HandlingReport::finish();
    DeviceConsole::writeLine("open-url " + url->absoluteString() + " -> " + answer(handled, handlers));
}

void deliverActivity(UIApplication& application, UIApplicationDelegate* delegate, const std::string& text) {
    auto colon = text.find(':');
    NSUserActivity activity(text.substr(0, colon));
    std::string line = "continue-activity " + activity.activityType();
    if (colon != std::string::npos && colon + 1 < text.size()) {
        auto urlText = text.substr(colon + 1);
        auto url = Foundation::URL::parse(urlText);
        if (!url) {
            DeviceConsole::writeLine(line + " " + urlText + " -> not a URL");
            return;
        }
        activity.setWebpageURL(url);
        line += " " + url->absoluteString();
    }
    // The system restores the objects it is handed; whoever continues the activity decides which.
    RestorationHandler restorationHandler = [activity](std::optional<RestorableObjects> objects) {
        // The activity is captured by copy. A nullopt answer restores nothing, and null entries in
        // the list are skipped.
        if (!objects) return;
        for (auto& object : *objects) {
            if (object) object->restoreUserActivityState(activity);
        }
    };
    HandlingReport::begin();
    bool handled =
        delegate && delegate->applicationContinueUserActivity(application, activity, restorationHandler);
    auto handlers = HandlingReport::finish();
    DeviceConsole::writeLine(line + " -> " + answer(handled, handlers));
}

}  // namespace

int UIApplicationMain(int argc, char** argv, const std::optional<std::string>& principalClassName,
                      const std::optional<std::string>& delegateClassName) {
    auto& processInfo = Foundation::ProcessInfo::processInfo();
    // The arguments are recorded before parsing, so the app's own flags stay readable through
    // ProcessInfo at their original positions.
    processInfo.setArguments(argc, argv);
    const auto& arguments = processInfo.arguments();
    // Error messages are prefixed with the executable's file name, or "app" when there are no
    // arguments.
    std::string program = arguments.empty() ? "app" : std::filesystem::path(arguments[0]).filename().string();
    SystemArguments system;
    if (auto error = readSystemArguments(arguments, system)) {
        std::cerr << program << ": " << *error << "\n";
        return usageError;
    }
    if (system.bundlePath) Foundation::Bundle::main().setBundlePath(*system.bundlePath);
    std::shared_ptr<WatchConnectivity::WCSocketLinkEnd> watchLink;
    try {
        // The watch session is set up before the application exists, so a delegate can find it at
        // launch.
        watchLink = pairWatch(system);
    } catch (const Foundation::Error& error) {
        std::cerr << program << ": --link: " << error.localizedDescription() << "\n";
        return 1;
    }

    auto& registry = ClassRegistry::shared();
    // Without a principal class name a plain UIApplication is made; the test below then treats a
    // null result as an unknown name.
    auto application = principalClassName ? registry.makeApplication(*principalClassName)
                                          : std::make_shared<UIApplication>();
    if (!application) {
        std::cerr << "UIApplicationMain: no application class named \"" << *principalClassName << "\"\n";
        return 1;
    }
    std::shared_ptr<UIApplicationDelegate> delegate;
    // With no delegate name the delegate stays null, which is allowed: every delivery that gets
    // past URL parsing is then answered "not handled".
    if (delegateClassName) {
        delegate = registry.makeDelegate(*delegateClassName);
        if (!delegate) {
            std::cerr << "UIApplicationMain: no application delegate class named \"" << *delegateClassName
                      << "\"\n";
            return 1;
        }
    }
    application->setDelegate(delegate);
    // Set before anything is queued, so the delegate is handed the shared application at launch.
    UIApplication::setSharedApplication(application);

    auto& main = Foundation::DispatchQueue::main();
    // Both flags are touched on the main queue only.
    auto delivered = std::make_shared<bool>(false);
    // Held weakly, so the callback stored inside the application does not keep it alive; an
    // application already gone counts as not held.
    std::weak_ptr<UIApplication> weakApplication = application;
    auto endIfDone = [weakApplication, delivered] {
        auto app = weakApplication.lock();
        // Ending needs both conditions: the final block has run and no hold remains. Whichever of
        // the two comes last stops the loop.
        if (*delivered && (!app || !app->isHeldOpen())) Foundation::DispatchQueue::main().stopMainLoop();
    };
    application->setOnLastHoldReleased(endIfDone);

    // Launch, the deliveries and the final block are queued in this order, so launch finishes
    // before the first delivery. The launch result is ignored, and no launch options are passed.
    main.async([application, delegate] {
        if (delegate) delegate->applicationDidFinishLaunchingWithOptions(*application, std::nullopt);
    });
    for (const auto& delivery : system.deliveries) {
        main.async([application, delegate, delivery] {
            if (delivery.kind == Delivery::Kind::openURL) {
                deliverURL(*application, delegate.get(), delivery.text);
            } else {
                deliverActivity(*application, delegate.get(), delivery.text);
            }
        });
    }
    // Queued after every delivery, so delivered turns true only once they have all run. If nothing
    // holds the app, the loop stops here.
    main.async([delivered, endIfDone] {
        *delivered = true;
        endIfDone();
    });
    main.runMainLoop();
    // The socket end is closed only after the loop, so a joined watch app stays linked through
    // every delivery.
    if (watchLink) watchLink->close();
    DeviceConsole::close();
    return 0;
}

}  // namespace UIKit
