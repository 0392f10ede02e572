// The watch app's process entry: the platform's app life cycle with BrookwiseWatchApp. The stand-in system
// around it plays the phone's end of the watch link and the person wearing the watch, from the command line.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/coremotion/CMWaterSubmersionManager.h"
#include "platform/coremotion/WaterSubmersionSensor.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/ProcessInfo.h"
#include "platform/ui/App.h"
#include "platform/ui/NumberText.h"
#include "platform/ui/ViewHost.h"
#include "platform/watchconnectivity/WCLink.h"
#include "platform/watchconnectivity/WCSession.h"
#include "watch-app/screens/BrookwiseWatchApp.h"
#include "watch-app/session/WatchSessionDelegate.h"
#include "watch-app/wade-mode/WadeModeView.h"

namespace {

using Foundation::Dictionary;
using Foundation::Value;
using WatchConnectivity::WCDevice;
using WatchConnectivity::WCLink;
using WatchConnectivity::WCSession;

constexpr int usageError = 64;

const char* const usage = R"(usage:
  BrookwiseWatch [--json] [--now EPOCH_SECONDS] [STEP]... [LAUNCH_ARGUMENT]...
  BrookwiseWatch wade-mode [--json] [--now EPOCH_SECONDS] [STEP | SENSOR_STEP]...

Runs the watch app (or, with wade-mode, shows the wade-mode screen on the watch's water sensor) and prints the
screen at launch and after each step, with every watch message that reached the phone.
Steps, in the order given:
  --context JSON            the phone sends this application context
  --reachable, --unreachable
                            the phone comes into or goes out of reach
  --tap LABEL               a tap on the control that shows LABEL (a text, or a symbol's name)
  --long-press LABEL [--duration SECONDS] [--slide POINTS]
                            a press held SECONDS (default 2) that moves POINTS (default 0)
  --advance SECONDS         time passes
Sensor steps (wade-mode):
  --submerged, --surfaced   the watch goes into or comes out of the water
  --depth METRES, --no-depth
                            a measurement with or without a depth
  --temperature CELSIUS     a water temperature
  --sensor-error            the sensor fails
Other arguments (SCREENSHOT_MODE) are the app's launch arguments.
)";

// The watch's clock: it starts at --now (or the system's time), runs at the speed of the system's clock, and
// jumps forward with --advance.
class WatchClock final : public Foundation::Clock {
  public:
    explicit WatchClock(double start) : start_(start), began_(std::chrono::steady_clock::now()) {}
    double now() const override {
        std::lock_guard lock(mutex_);
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - began_;
        return start_ + skipped_ + elapsed.count();
    }
    void advance(double seconds) {
        std::lock_guard lock(mutex_);
        skipped_ += seconds;
    }

  private:
    mutable std::mutex mutex_;
    double start_;
    double skipped_ = 0;
    std::chrono::steady_clock::time_point began_;
};

// The phone's end of the link: it keeps what the watch sends.
class PhoneEnd final : public WatchConnectivity::WCSessionDelegate {
  public:
    struct Received {
        std::string kind;  // "message" (immediate) or "userInfo" (queued)
        Dictionary body;
    };
    void didReceiveMessage(WCSession&, const Dictionary& message) override { keep("message", message); }
    void didReceiveMessageWithReply(WCSession&, const Dictionary& message,
                                    const WatchConnectivity::WCReplyHandler& reply) override {
        keep("message", message);
        reply({});
    }
    void didReceiveUserInfo(WCSession&, const Dictionary& userInfo) override { keep("userInfo", userInfo); }

    std::vector<Received> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(received_, {});
    }

  private:
    void keep(const char* kind, const Dictionary& body) {
        std::lock_guard lock(mutex_);
        received_.push_back({kind, body});
    }
    std::mutex mutex_;
    std::vector<Received> received_;
};

struct Step {
    std::string option;  // without the dashes
    std::string value;
    double duration = 2;  // long press
    double slide = 0;
};

struct CommandLine {
    bool wadeMode = false;
    bool json = false;
    std::optional<double> now;
    std::vector<Step> steps;
    std::vector<std::string> launchArguments;
};

std::optional<double> number(const std::string& text) {
    try {
        std::size_t used = 0;
        double value = std::stod(text, &used);
        if (used == text.size() && std::isfinite(value)) return value;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Returns an error message, or nothing when the command line is good.
std::optional<std::string> parse(const std::vector<std::string>& arguments, CommandLine& line) {
    static const std::vector<std::string_view> valued{"context", "tap",   "long-press",
                                                      "advance", "depth", "temperature"};
    static const std::vector<std::string_view> bare{"reachable", "unreachable", "submerged",
                                                    "surfaced",  "no-depth",    "sensor-error"};
    static const std::vector<std::string_view> sensorOnly{"submerged", "surfaced",    "depth",
                                                          "no-depth",  "temperature", "sensor-error"};
    auto contains = [](const auto& list, std::string_view word) {
        return std::find(list.begin(), list.end(), word) != list.end();
    };
    std::size_t i = 1;
    if (i < arguments.size() && arguments[i] == "wade-mode") {
        line.wadeMode = true;
        ++i;
    }
    line.launchArguments.push_back(arguments.empty() ? "BrookwiseWatch" : arguments[0]);
    for (; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (word.rfind("--", 0) != 0) {
            line.launchArguments.push_back(word);
            continue;
        }
        std::string option = word.substr(2);
        bool hasValue = i + 1 < arguments.size();
        if (option == "json") {
            line.json = true;
        } else if (option == "now" || option == "duration" || option == "slide" || option == "advance" ||
                   option == "depth" || option == "temperature") {
            if (!hasValue || !number(arguments[i + 1])) return word + " needs a number";
            double value = *number(arguments[++i]);
            if (option == "now") {
                line.now = value;
            } else if (option == "duration" || option == "slide") {
                if (line.steps.empty() || line.steps.back().option != "long-press")
                    return word + " belongs right after --long-press";
                (option == "duration" ? line.steps.back().duration : line.steps.back().slide) = value;
            } else {
                line.steps.push_back({option, arguments[i]});
            }
        } else if (contains(valued, option)) {
            if (!hasValue) return word + " needs a value";
            line.steps.push_back({option, arguments[++i]});
        } else if (contains(bare, option)) {
            line.steps.push_back({option, ""});
        } else {
            return "unknown option " + word;
        }
        if (!line.wadeMode && !line.steps.empty() && contains(sensorOnly, line.steps.back().option))
            return word + " drives the water sensor: use it with wade-mode";
    }
    return std::nullopt;
}

// Prints each step: its title, what reached the phone and the screen, as text or as one JSON document.
class Printer {
  public:
    explicit Printer(bool json) : json_(json) {}
    ~Printer() {
        if (json_) std::cout << "{\n  \"steps\": [\n" << steps_ << "\n  ]\n}\n";
    }

    void print(const std::string& title, const std::vector<PhoneEnd::Received>& received,
               const UI::Node& screen) {
        if (!json_) {
            std::cout << "== " << title << "\n";
            for (auto& r : received)
                std::cout << "phone received " << (r.kind == "message" ? "message" : "user info") << " "
                          << Foundation::JSONSerialization::data(Value(r.body)) << "\n";
            // Every step prints the screen; one that did not change is not written out again.
            std::string text = UI::dumpText(screen);
            std::cout << (text == lastText_ ? "(screen unchanged)\n" : text);
            lastText_ = std::move(text);
            return;
        }
        std::string phone = "[";
        for (std::size_t k = 0; k < received.size(); ++k) {
            phone += (k ? ", " : "") + std::string("{\"kind\": ") + UI::jsonString(received[k].kind) +
                     ", \"body\": " + Foundation::JSONSerialization::data(Value(received[k].body)) + "}";
        }
        phone += "]";
        if (!steps_.empty()) steps_ += ",\n";
        steps_ += "    {\"step\": " + UI::jsonString(title) + ", \"phone\": " + phone +
                  ", \"screen\": " + UI::dumpJSON(screen, 2) + "}";
    }

  private:
    bool json_;
    std::string steps_;
    std::string lastText_;
};

class WatchHost {
  public:
    explicit WatchHost(const CommandLine& line) : line_(line), printer_(line.json) {
        link_ = WCLink::create();
        phone_ = WCSession::create(link_->end(WCDevice::phone));
        phone_->setDelegate(phoneEnd_);
        phone_->activate();
        watch_ = WCSession::create(link_->end(WCDevice::watch));
        WCSession::setDefaultSession(watch_);
    }

    void setClock(std::shared_ptr<WatchClock> clock) { clock_ = std::move(clock); }

    // Runs what was posted to the sessions' queues, the sensor's and the main queue, until all are quiet.
    void settle() {
        for (int round = 0; round < 8; ++round) {
            CoreMotion::WaterSubmersionSensor::device()->settle();
            for (auto* session : {phone_.get(), watch_.get()}) session->delegateQueue().sync([] {});
            if (Foundation::runMainQueueUntilIdle() == 0 && round > 1) break;
        }
    }

    void print(const std::string& title, UI::ViewHost& window) {
        settle();
        printer_.print(title, phoneEnd_->take(), window.screen());
    }

    // Runs the steps on the window; returns the exit status.
    int run(UI::ViewHost& window) {
        print("launch", window);
        for (auto& step : line_.steps) {
            std::string title;
            if (auto failure = perform(step, window, title)) {
                print(title, window);
                std::cerr << "BrookwiseWatch: " << *failure << "\n";
                return 1;
            }
            print(title, window);
        }
        return 0;
    }

  private:
    // Returns why the step could not be done, if it could not.
    std::optional<std::string> perform(const Step& step, UI::ViewHost& window, std::string& title) {
        using CoreMotion::CMWaterSubmersionState;
        auto sensor = CoreMotion::WaterSubmersionSensor::device();
        title = step.option + (step.value.empty() ? "" : " " + step.value);
        if (step.option == "context") {
            title = "the phone sends its application context " + step.value;
            Value context;
            try {
                context = Foundation::JSONSerialization::jsonObject(step.value);
            } catch (const Foundation::Error& error) {
                return "--context is no JSON object: " + error.localizedDescription();
            }
            if (!context.asDictionary()) return "--context is no JSON object";
            try {
                phone_->updateApplicationContext(*context.asDictionary());
            } catch (const Foundation::Error& error) {
                return "the phone could not send the context: " + error.localizedDescription();
            }
        } else if (step.option == "reachable" || step.option == "unreachable") {
            bool reachable = step.option == "reachable";
            title = reachable ? "the phone comes into reach" : "the phone goes out of reach";
            link_->update([reachable](auto& conditions) { conditions.reachable = reachable; });
        } else if (step.option == "tap" || step.option == "long-press") {
            bool tap = step.option == "tap";
            auto touch = tap ? window.tap(step.value) : window.press(step.value, step.duration, step.slide);
            title = (tap ? "tap " : "long press ") + UI::jsonString(step.value) +
                    (tap ? ""
                         : " for " + UI::numberText(step.duration) + " s, sliding " +
                               UI::numberText(step.slide) + " points");
            if (touch == UI::ViewHost::Touch::missed)
                return "nothing on the screen shows " + UI::jsonString(step.value);
            if (touch == UI::ViewHost::Touch::ignored) title += ": nothing happens";
        } else if (step.option == "advance") {
            title = "wait " + step.value + " s";
            clock_->advance(*number(step.value));
        } else if (step.option == "submerged" || step.option == "surfaced") {
            title = step.option == "submerged" ? "the watch goes under water"
                                               : "the watch comes out of the water";
            sensor->reportEvent(step.option == "submerged" ? CMWaterSubmersionState::submerged
                                                           : CMWaterSubmersionState::notSubmerged);
        } else if (step.option == "depth" || step.option == "no-depth") {
            std::optional<Foundation::Measurement<Foundation::UnitLength>> depth;
            if (step.option == "depth") depth = {{*number(step.value), Foundation::UnitLength::meters()}};
            title = depth ? "the sensor measures a depth of " + step.value + " m"
                          : "the sensor measures no depth";
            sensor->reportMeasurement(
                depth, depth ? CMWaterSubmersionState::submerged : CMWaterSubmersionState::unknown);
        } else if (step.option == "temperature") {
            title = "the sensor reads a water temperature of " + step.value + " \u00b0C";
            sensor->reportTemperature({*number(step.value), Foundation::UnitTemperature::celsius()});
        } else if (step.option == "sensor-error") {
            title = "the sensor fails";
            sensor->reportError(Foundation::makeError(CoreMotion::CMErrorDomain, CoreMotion::CMErrorUnknown,
                                                      "The water sensor failed."));
        }
        return std::nullopt;
    }

    const CommandLine& line_;
    Printer printer_;
    std::shared_ptr<WCLink> link_;
    std::shared_ptr<WCSession> phone_;
    std::shared_ptr<WCSession> watch_;
    std::shared_ptr<PhoneEnd> phoneEnd_ = std::make_shared<PhoneEnd>();
    std::shared_ptr<WatchClock> clock_;
};

// The wade-mode screen on its own, for the demo: the app never opens it. The host, as the device, gives the
// screen's controller a manager of the watch's water sensor, which the steps then drive.
int runWadeMode(WatchHost& host, const CommandLine& line) {
    Foundation::ProcessInfo::processInfo().setArguments(line.launchArguments);
    WatchSessionDelegate::shared();
    WadeModeView view;
    UI::ViewHost window{UI::View(view)};
    auto controller = view.controller.wrappedValue();
    auto manager = CoreMotion::CMWaterSubmersionManager::create();
    manager->setDelegate(controller);
    controller->setManager(std::move(manager));
    return host.run(window);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    for (auto& word : arguments) {
        if (word == "--help" || word == "-h") {
            std::cout << usage;
            return 0;
        }
    }
    CommandLine line;
    if (auto error = parse(arguments, line)) {
        std::cerr << "BrookwiseWatch: " << *error << "\n" << usage;
        return usageError;
    }

    auto clock = std::make_shared<WatchClock>(line.now ? *line.now : Foundation::SystemClock().now());
    Foundation::Clock::setCurrent(clock);
    int status = 0;
    {
        WatchHost host(line);
        host.setClock(clock);
        if (line.wadeMode) {
            status = runWadeMode(host, line);
        } else {
            status = UI::appMain<BrookwiseWatchApp>(
                line.launchArguments, [&host](UI::ViewHost& window) { return host.run(window); });
        }
        host.settle();
    }
    return status;
}
