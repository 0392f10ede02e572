// The watch app's process entry: the platform's app life cycle with BrookwiseWatchApp. The stand-in system
// around it plays the phone's end of the watch link and the person wearing the watch, from the command line.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <thread>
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
#include "platform/watchconnectivity/WCSocketLink.h"
#include "watch-app/screens/BrookwiseWatchApp.h"
#include "watch-app/session/WatchSessionDelegate.h"
#include "watch-app/wade-mode/WadeModeView.h"

namespace {

using Foundation::Dictionary;
using Foundation::Value;
using WatchConnectivity::WCDevice;
using WatchConnectivity::WCLink;
using WatchConnectivity::WCSession;

// The exit status for a bad command line, which the tests expect; a step that fails or a --link
// socket that cannot be made exits with 1 instead.
constexpr int usageError = 64;

// Printed for --help or -h, and after the error message when parse rejects the command line.
const char* const usage = R"(usage:
  BrookwiseWatch [--json] [--now EPOCH_SECONDS] [STEP]... [LAUNCH_ARGUMENT]...
  BrookwiseWatch wade-mode [--json] [--now EPOCH_SECONDS] [STEP | SENSOR_STEP]...
  Either form with --link PATH: joined with the phone app (Brookwise --link PATH) instead of a stand-in phone.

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
With --link the phone decides the context and the reachability (no --context, --reachable, --unreachable); after
the steps on the command line the watch reads more from standard input, one line of steps at a time (quote a
label with spaces: --tap "End trip"), prints the screen again whenever the phone's context changes it or the phone
comes into or goes out of reach, and ends when its input ends. It prints what it sends ("watch sent ...") instead of what the phone received.
)";

// The watch's clock: it starts at --now (or the system's time), runs at the speed of the system's clock, and
// jumps forward with --advance.
class WatchClock final : public Foundation::Clock {
  public:
    // began_ is taken from the steady clock, so changes to the system's wall clock never move the
    // watch's time.
    explicit WatchClock(double start) : start_(start), began_(std::chrono::steady_clock::now()) {}
    // Start plus skipped time plus real elapsed time. For example, with --now 1750000000, waits of
    // 9.9 and 0.2 s, and 0.3 s of real running, now() returns 1750000010.4.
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
    // Mutable so the const now() can lock it; it keeps skipped_ consistent between advance() and
    // now().
    mutable std::mutex mutex_;
    double start_;
    double skipped_ = 0;
    std::chrono::steady_clock::time_point began_;
};

// The phone's end of the link: it keeps what the watch sends.
class PhoneEnd final : public WatchConnectivity::WCSessionDelegate {
  public:
    struct Received {
        // The kind strings are the ones Printer and the tests compare against.
        std::string kind;  // "message" (immediate) or "userInfo" (queued)
        Dictionary body;
    };
    void didReceiveMessage(WCSession&, const Dictionary& message) override { keep("message", message); }
    void didReceiveMessageWithReply(WCSession&, const Dictionary& message,
                                    const WatchConnectivity::WCReplyHandler& reply) override {
        keep("message", message);
        // Every message that asks for a reply is stored and then answered with an empty
        // dictionary.
        reply({});
    }
    void didReceiveUserInfo(WCSession&, const Dictionary& userInfo) override { keep("userInfo", userInfo); }

    // Hands back everything stored and leaves the list empty, so each printed step shows only what
    // arrived since the previous print.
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

// The watch's end of a link to the phone app in another process, noting what the watch sends through it.
class NotingEnd final : public WatchConnectivity::WCLinkEnd {
  public:
    // Wraps a socket link end and forwards every call to it unchanged, only recording messages and
    // user info on the way out.
    explicit NotingEnd(std::shared_ptr<WatchConnectivity::WCSocketLinkEnd> end) : end_(std::move(end)) {}

    WCDevice device() const override { return end_->device(); }
    WatchConnectivity::WCEndConditions conditions() const override { return end_->conditions(); }
    void attach(std::weak_ptr<WCSession> session) override { end_->attach(std::move(session)); }
    void sessionDidActivate() override { end_->sessionDidActivate(); }
    void send(WatchConnectivity::WCPayload payload, WatchConnectivity::WCSendFinished finished,
              WatchConnectivity::WCReplyHandler reply) override {
        {
            std::lock_guard lock(mutex_);
            using Kind = WatchConnectivity::WCPayload::Kind;
            // Only immediate messages and queued user info are noted; any other payload kind is
            // forwarded without a note.
            if (payload.kind == Kind::message || payload.kind == Kind::userInfo)
                sent_.push_back({payload.kind == Kind::message ? "message" : "userInfo", payload.body});
        }
        // Forwarded after the lock's scope ends, so the socket send never runs while mutex_ is
        // held.
        end_->send(std::move(payload), std::move(finished), std::move(reply));
    }

    // Like PhoneEnd::take, returns what was sent since the last call and clears it.
    std::vector<PhoneEnd::Received> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(sent_, {});
    }
    void close() { end_->close(); }

  private:
    std::shared_ptr<WatchConnectivity::WCSocketLinkEnd> end_;
    std::mutex mutex_;
    std::vector<PhoneEnd::Received> sent_;
};

// value keeps the argument's text as typed; numeric steps are parsed again in perform. duration
// and slide only matter for long-press and are set by the --duration and --slide that follow it.
struct Step {
    std::string option;  // without the dashes
    std::string value;
    double duration = 2;  // long press
    double slide = 0;
};

// launchArguments always starts with the program name, followed by every word that does not begin
// with "--".
struct CommandLine {
    bool wadeMode = false;
    bool json = false;
    std::optional<std::string> link;
    std::optional<double> now;
    std::vector<Step> steps;
    std::vector<std::string> launchArguments;
};

// Every number on the command line: decimal digits with an optional sign, fraction and exponent, the whole text,
// finite. Tiny values (subnormals) are numbers too; hexadecimal, "inf" and "nan" are not.
std::optional<double> number(const std::string& text) {
    const char* end = text.data() + text.size();
    double value = 0;
    // from_chars takes no leading whitespace or '+', and general format has no hex, so " 5", "+5"
    // and "0x10" stop early or fail. Results too large or too small to represent, such as "1e400"
    // or "1e-400", report result_out_of_range. "inf" and "nan" parse but fail isfinite. "4.9e-324"
    // is representable as a subnormal and passes.
    auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

// A sent value as text: JSON, except that a number that is not finite is written as the C library prints it
// (nan, inf, -inf), in --json mode as that text in quotes.
std::string sentText(const Value& value, bool json) {
    // Only real-typed values are checked, and a non-finite one becomes a bare word, or a quoted
    // string in JSON mode. For example, a ts of 1e306 s times 1000 becomes inf.
    if (auto number = value.asNumber(); number && value.type() == Value::Type::real && !std::isfinite(*number)) {
        std::string word = std::isnan(*number) ? "nan" : *number > 0 ? "inf" : "-inf";
        return json ? "\"" + word + "\"" : word;
    }
    // Arrays and dictionaries are rebuilt element by element so that a non-finite number nested
    // anywhere gets the same treatment.
    if (auto array = value.asArray()) {
        std::string out = "[";
        for (std::size_t i = 0; i < array->size(); ++i) out += (i ? "," : "") + sentText((*array)[i], json);
        return out + "]";
    }
    if (auto dictionary = value.asDictionary()) {
        std::string out = "{";
        for (const auto& [key, item] : *dictionary)
            out += (out.size() > 1 ? "," : "") + Foundation::jsonQuoted(key) + ":" + sentText(item, json);
        return out + "}";
    }
    // Every other value, finite numbers included, is written by the JSON serializer unchanged.
    return Foundation::JSONSerialization::data(value);
}

// Returns an error message, or nothing when the command line is good.
std::optional<std::string> parse(const std::vector<std::string>& arguments, CommandLine& line) {
    // Options that take a following word; numeric options are handled separately above these
    // lists. sensorOnly overlaps both lists and is checked after each word.
    static const std::vector<std::string_view> valued{"context", "tap",   "long-press",
                                                      "advance", "depth", "temperature"};
    static const std::vector<std::string_view> bare{"reachable", "unreachable", "submerged",
                                                    "surfaced",  "no-depth",    "sensor-error"};
    static const std::vector<std::string_view> sensorOnly{"submerged", "surfaced",    "depth",
                                                          "no-depth",  "temperature", "sensor-error"};
    auto contains = [](const auto& list, std::string_view word) {
        return std::find(list.begin(), list.end(), word) != list.end();
    };
    // Index 0 is the program; wade-mode is recognised only as the very first argument after it.
    std::size_t i = 1;
    if (i < arguments.size() && arguments[i] == "wade-mode") {
        line.wadeMode = true;
        ++i;
    }
    // An empty argument vector still gets a program name, so launchArguments is never empty.
    line.launchArguments.push_back(arguments.empty() ? "BrookwiseWatch" : arguments[0]);
    for (; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        // Any word not starting with "--" is a launch argument, for example SCREENSHOT_MODE,
        // wherever it appears.
        if (word.rfind("--", 0) != 0) {
            line.launchArguments.push_back(word);
            continue;
        }
        std::string option = word.substr(2);
        // True when a following word exists; that word is consumed with ++i even if it starts with
        // "--".
        bool hasValue = i + 1 < arguments.size();
        if (option == "json") {
            line.json = true;
        } else if (option == "link") {
            if (!hasValue) return word + " needs the socket's path";
            if (line.link) return word + " is given twice";
            line.link = arguments[++i];
        } else if (option == "now" || option == "duration" || option == "slide" || option == "advance" ||
                   option == "depth" || option == "temperature") {
            // The text is parsed once to check it and again to use it. "--now soon" or a missing
            // value stops the whole parse here.
            if (!hasValue || !number(arguments[i + 1])) return word + " needs a number";
            double value = *number(arguments[++i]);
            if (option == "now") {
                line.now = value;
            } else if (option == "duration" || option == "slide") {
                // --duration and --slide change the step just added, so "--long-press SOS
                // --duration 1.4" makes a 1.4 s press; anywhere else they are errors.
                if (line.steps.empty() || line.steps.back().option != "long-press")
                    return word + " belongs right after --long-press";
                (option == "duration" ? line.steps.back().duration : line.steps.back().slide) = value;
            } else {
                // --advance, --depth and --temperature become steps that keep the checked text;
                // perform parses it again.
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
        // Checked against the last step after every word, so "--temperature 3" without wade-mode
        // is rejected as soon as it is read.
        if (!line.wadeMode && !line.steps.empty() && contains(sensorOnly, line.steps.back().option))
            return word + " drives the water sensor: use it with wade-mode";
    }
    // Checked after all words, so the order of --link and these steps does not matter: "--link
    // /nowhere --unreachable" is rejected before any socket is opened.
    if (line.link) {
        for (auto& step : line.steps) {
            if (step.option == "context" || step.option == "reachable" || step.option == "unreachable")
                return "--" + step.option + ": with --link the phone decides that";
        }
    }
    return std::nullopt;
}

// One line of steps typed or piped to a linked watch: words split at spaces, double quotes keep spaces.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    bool quoted = false;
    // Set by any character, quotes included, so "" on its own yields an empty word.
    bool any = false;
    for (char c : text) {
        if (c == '"') {
            // A quote only toggles the mode and is dropped; it does not end a word. So --tap "End
            // trip" gives two words, and a"b c"d gives the single word "ab cd".
            quoted = !quoted;
            any = true;
        } else if (!quoted && std::isspace(static_cast<unsigned char>(c))) {
            if (any) out.push_back(std::exchange(word, {}));
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any) out.push_back(word);
    return out;
}

// Prints each step: its title, what reached the phone and the screen, as text or as one JSON document.
class Printer {
  public:
    // `linked`: the phone is another process, so the lines say what the watch sent.
    Printer(bool json, bool linked) : json_(json), linked_(linked) {}
    ~Printer() {
        // The JSON document is written only here, so it appears when the Printer is destroyed with
        // its WatchHost, even after a step has failed.
        if (json_) std::cout << "{\n  \"steps\": [\n" << steps_ << "\n  ]\n}\n";
    }

    void print(const std::string& title, const std::vector<PhoneEnd::Received>& received,
               const UI::Node& screen) {
        if (!json_) {
            std::cout << "== " << title << "\n";
            for (auto& r : received)
                std::cout << (linked_ ? "watch sent " : "phone received ")
                          << (r.kind == "message" ? "message" : "user info") << " " << sentText(Value(r.body), false)
                          << "\n";
            // Every step prints the screen; one that did not change is not written out again.
            std::string text = UI::dumpText(screen);
            // Compares with the previous dump, whichever step printed it.
            std::cout << (text == lastText_ ? "(screen unchanged)\n" : text) << std::flush;
            lastText_ = std::move(text);
            return;
        }
        std::string phone = "[";
        for (std::size_t k = 0; k < received.size(); ++k) {
            phone += (k ? ", " : "") + std::string("{\"kind\": ") + UI::jsonString(received[k].kind) +
                     ", \"body\": " + sentText(Value(received[k].body), true) + "}";
        }
        phone += "]";
        if (!steps_.empty()) steps_ += ",\n";
        // Linked mode uses the key "sent" instead of "phone", matching the text mode's "watch
        // sent" lines.
        steps_ += "    {\"step\": " + UI::jsonString(title) + (linked_ ? ", \"sent\": " : ", \"phone\": ") + phone +
                  ", \"screen\": " + UI::dumpJSON(screen, 2) + "}";
    }

  private:
    bool json_;
    bool linked_;
    std::string steps_;
    std::string lastText_;
};

class WatchHost {
  public:
    // Throws Foundation::Error when the socket of --link cannot be made.
    explicit WatchHost(const CommandLine& line) : line_(line), printer_(line.json, line.link.has_value()) {
        if (line.link) {
            // open throws Foundation::Error when the socket cannot be made; main catches it and
            // exits with 1.
            linked_ = std::make_shared<NotingEnd>(WatchConnectivity::WCSocketLinkEnd::open(WCDevice::watch, *line.link));
            watch_ = WCSession::create(linked_);
        } else {
            link_ = WCLink::create();
            // In-process, both ends share one link; the phone's delegate is set before its session
            // is activated, and the watch's session is created afterwards.
            phone_ = WCSession::create(link_->end(WCDevice::phone));
            phone_->setDelegate(phoneEnd_);
            phone_->activate();
            watch_ = WCSession::create(link_->end(WCDevice::watch));
        }
        // Code that asks WCSession for its default session gets the watch's end.
        WCSession::setDefaultSession(watch_);
    }
    ~WatchHost() {
        // Closes the socket link; in-process there is nothing to close.
        if (linked_) linked_->close();
    }
    WatchHost(const WatchHost&) = delete;
    WatchHost& operator=(const WatchHost&) = delete;

    void setClock(std::shared_ptr<WatchClock> clock) { clock_ = std::move(clock); }

    // Runs what was posted to the sessions' queues, the sensor's and the main queue, until all are quiet.
    void settle() {
        // Work on one queue can post work to another, so this repeats: the sensor, then each
        // session's delegate queue, where an empty sync waits for work already queued, then the
        // main queue. It stops once the main queue ran nothing, but never before the third round,
        // and after eight rounds at most.
        for (int round = 0; round < 8; ++round) {
            CoreMotion::WaterSubmersionSensor::device()->settle();
            for (auto* session : {phone_.get(), watch_.get()}) {
                // phone_ is null with --link, so only the watch's queue is waited on then.
                if (session) session->delegateQueue().sync([] {});
            }
            if (Foundation::runMainQueueUntilIdle() == 0 && round > 1) break;
        }
    }

    void print(const std::string& title, UI::ViewHost& window) {
        settle();
        // Takes from whichever end exists, so each record holds what was sent or received since
        // the last print.
        printer_.print(title, linked_ ? linked_->take() : phoneEnd_->take(), window.screen());
    }

    // Runs the steps on the window; returns the exit status.
    int run(UI::ViewHost& window) {
        // The launch screen is always record 0.
        print("launch", window);
        for (auto& step : line_.steps) {
            std::string title;
            // On a failed step the screen is still printed under that step's title, then the run
            // ends with 1; later steps are skipped and, with --link, standard input is never read.
            if (auto failure = perform(step, window, title)) {
                print(title, window);
                std::cerr << "BrookwiseWatch: " << *failure << "\n";
                return 1;
            }
            print(title, window);
        }
        return line_.link ? runLinked(window) : 0;
    }

  private:
    // Joined with the phone app: steps from standard input, and the screen again whenever the phone changes it.
    int runLinked(UI::ViewHost& window) {
        // Shared through a shared_ptr with the detached reader, so it outlives this function's
        // return while the reader still holds it.
        struct Input {
            std::mutex mutex;
            std::condition_variable arrived;
            std::deque<std::string> lines;
            bool ended = false;
        };
        auto input = std::make_shared<Input>();
        // Detached: a person may never end the input; the process then ends with the reader still waiting.
        std::thread([input] {
            std::string text;
            while (std::getline(std::cin, text)) {
                std::lock_guard lock(input->mutex);
                input->lines.push_back(text);
                input->arrived.notify_one();
            }
            std::lock_guard lock(input->mutex);
            input->ended = true;
            input->arrived.notify_one();
        }).detach();
        for (;;) {
            std::optional<std::string> text;
            {
                std::unique_lock lock(input->mutex);
                // Waits at most 50 ms, so the loop keeps checking the phone's reachability and
                // context even when no input arrives.
                input->arrived.wait_for(lock, std::chrono::milliseconds(50),
                                        [&] { return input->ended || !input->lines.empty(); });
                if (!input->lines.empty()) {
                    text = std::move(input->lines.front());
                    input->lines.pop_front();
                } else if (input->ended) {
                    // Ends only when the input has ended and every line already read has been
                    // handled.
                    return 0;
                }
            }
            // Changes driven by the phone are printed before this line's steps run.
            settle();
            // reachable_ starts false, so the first record here is printed only once the phone is
            // in reach.
            if (bool reachable = watch_->isReachable(); reachable != reachable_) {
                reachable_ = reachable;
                print(reachable ? "the phone comes into reach" : "the phone goes out of reach", window);
            }
            // A window that needs drawing without any step of ours is taken to be the phone's new
            // context.
            if (window.needsDrawing()) print("the phone's context arrives", window);
            if (!text) continue;
            auto arguments = words(*text);
            if (arguments.empty()) continue;
            // The program name, and wade-mode when running in it, are put in front so parse treats
            // the line like a command line. more.link is set so the link rule still rejects
            // --context and reachability steps.
            arguments.insert(arguments.begin(), "BrookwiseWatch");
            if (line_.wadeMode) arguments.insert(arguments.begin() + 1, "wade-mode");
            CommandLine more;
            more.link = line_.link;
            // A bad line is only reported; unlike at startup, the watch keeps running and reads
            // the next line.
            if (auto error = parse(arguments, more)) {
                std::cerr << "BrookwiseWatch: " << *error << "\n";
                continue;
            }
            for (auto& step : more.steps) {
                std::string title;
                auto failure = perform(step, window, title);
                print(title, window);
                // A failed step is reported after its screen is printed, and the rest of the
                // line's steps still run.
                if (failure) std::cerr << "BrookwiseWatch: " << *failure << "\n";
            }
        }
    }

    // Returns why the step could not be done, if it could not.
    std::optional<std::string> perform(const Step& step, UI::ViewHost& window, std::string& title) {
        using CoreMotion::CMWaterSubmersionState;
        auto sensor = CoreMotion::WaterSubmersionSensor::device();
        // The fallback title; each branch below replaces it with a sentence.
        title = step.option + (step.value.empty() ? "" : " " + step.value);
        if (step.option == "context") {
            title = "the phone sends its application context " + step.value;
            Value context;
            try {
                context = Foundation::JSONSerialization::jsonObject(step.value);
            } catch (const Foundation::Error& error) {
                // Text that is not JSON fails here; valid JSON that is no object, such as [1],
                // fails on the next check.
                return "--context is no JSON object: " + error.localizedDescription();
            }
            if (!context.asDictionary()) return "--context is no JSON object";
            try {
                // phone_ exists here because parse forbids --context with --link.
                phone_->updateApplicationContext(*context.asDictionary());
            } catch (const Foundation::Error& error) {
                return "the phone could not send the context: " + error.localizedDescription();
            }
        } else if (step.option == "reachable" || step.option == "unreachable") {
            bool reachable = step.option == "reachable";
            title = reachable ? "the phone comes into reach" : "the phone goes out of reach";
            // Same reasoning: --reachable and --unreachable only get here without --link, so link_
            // is set.
            link_->update([reachable](auto& conditions) { conditions.reachable = reachable; });
        } else if (step.option == "tap" || step.option == "long-press") {
            bool tap = step.option == "tap";
            auto touch = tap ? window.tap(step.value) : window.press(step.value, step.duration, step.slide);
            title = (tap ? "tap " : "long press ") + UI::jsonString(step.value) +
                    (tap ? ""
                         : " for " + UI::numberText(step.duration) + " s, sliding " +
                               UI::numberText(step.slide) + " points");
            // A label no control shows fails the step; a control that ignores the touch only
            // changes the title.
            if (touch == UI::ViewHost::Touch::missed)
                return "nothing on the screen shows " + UI::jsonString(step.value);
            if (touch == UI::ViewHost::Touch::ignored) title += ": nothing happens";
        } else if (step.option == "advance") {
            title = "wait " + step.value + " s";
            // Needs the clock given by setClock before run; the text was checked by parse.
            clock_->advance(*number(step.value));
        } else if (step.option == "submerged" || step.option == "surfaced") {
            title = step.option == "submerged" ? "the watch goes under water"
                                               : "the watch comes out of the water";
            sensor->reportEvent(step.option == "submerged" ? CMWaterSubmersionState::submerged
                                                           : CMWaterSubmersionState::notSubmerged);
        } else if (step.option == "depth" || step.option == "no-depth") {
            std::optional<Foundation::Measurement<Foundation::UnitLength>> depth;
            // A depth comes with the submerged state, no depth with the unknown state.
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

    // A reference to main's CommandLine, which must outlive the host.
    const CommandLine& line_;
    Printer printer_;
    std::shared_ptr<WCLink> link_;
    std::shared_ptr<WCSession> phone_;
    std::shared_ptr<WCSession> watch_;
    std::shared_ptr<PhoneEnd> phoneEnd_ = std::make_shared<PhoneEnd>();
    std::shared_ptr<NotingEnd> linked_;
    // Compared in runLinked with the watch session's current reachability to print only changes.
    bool reachable_ = false;  // as last printed, with --link
    std::shared_ptr<WatchClock> clock_;
};

// The wade-mode screen on its own, for the demo: the app never opens it. The host, as the device, gives the
// screen's controller a manager of the watch's water sensor, which the steps then drive.
int runWadeMode(WatchHost& host, const CommandLine& line) {
    // The app's launch arguments are set here by hand, since appMain is not used in wade-mode.
    Foundation::ProcessInfo::processInfo().setArguments(line.launchArguments);
    WatchSessionDelegate::shared();
    WadeModeView view;
    UI::ViewHost window{UI::View(view)};
    auto controller = view.controller.wrappedValue();
    // The controller is the manager's delegate and also holds it, so the sensor steps reach the
    // screen through it.
    auto manager = CoreMotion::CMWaterSubmersionManager::create();
    manager->setDelegate(controller);
    controller->setManager(std::move(manager));
    return host.run(window);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    // Help is looked for in every word before parsing, even one meant as another option's value,
    // such as "--tap -h".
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

    // The clock is made current before the host and app exist, so every read of the current clock
    // sees --now; the host gets it as well so --advance can move it.
    auto clock = std::make_shared<WatchClock>(line.now ? *line.now : Foundation::SystemClock().now());
    Foundation::Clock::setCurrent(clock);
    int status = 0;
    std::unique_ptr<WatchHost> made;
    try {
        made = std::make_unique<WatchHost>(line);
    } catch (const Foundation::Error& error) {
        std::cerr << "BrookwiseWatch: --link: " << error.localizedDescription() << "\n";
        return 1;
    }
    {
        WatchHost& host = *made;
        host.setClock(clock);
        if (line.wadeMode) {
            status = runWadeMode(host, line);
        } else {
            status = UI::appMain<BrookwiseWatchApp>(
                line.launchArguments, [&host](UI::ViewHost& window) { return host.run(window); });
        }
        // Lets work the last step posted finish before the host is torn down.
        host.settle();
    }
    // Destroying the host here closes any socket link and, through its Printer, writes the JSON
    // document before main returns.
    made.reset();
    return status;
}
