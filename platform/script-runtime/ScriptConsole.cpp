/*
 * Plays the script from a line stream. A detached reader thread reads each line and posts it to
 * the script queue. There it is parsed as JSON and becomes either a constants read or a runtime
 * call, whose outcome is written as one JSON line. State is shared by the console, the reader and
 * the queued tasks. The counters are touched only on the script thread, while finished and
 * readerDone sit under the mutex and are announced through the condition variable. After input
 * ends and every call has its outcome, a quiet period without output marks the finish and releases
 * the app hold.
 */
#include "platform/script-runtime/ScriptConsole.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/foundation/JSON.h"
#include "platform/foundation/Text.h"
#include "platform/script-runtime/Runtime.h"
#include "platform/uikit/UIApplication.h"

namespace ScriptRuntime {

using Foundation::jsonQuoted;
using Foundation::JSONSerialization;

struct ScriptConsole::State : std::enable_shared_from_this<ScriptConsole::State> {
    Output output;
    std::weak_ptr<Runtime> runtime;
    // This is the app's hold-open token; resetting it when the console finishes lets the app
    // close.
    std::shared_ptr<void> hold;
    // Only the script thread touches these.
    int outstanding = 0;
    bool inputEnded = false;
    std::uint64_t written = 0;  // lines so far: what the quiet period watches
    bool quietCheckArmed = false;
    double quietPeriod = ScriptConsole::defaultQuietPeriod;
    // Set when input ends; lingerLimit is measured from this moment.
    std::chrono::steady_clock::time_point inputEndedAt;

    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
    // Set by the reader thread after its last read; the destructor waits on it because the thread
    // reads input_ by reference.
    bool readerDone = false;

    void write(const std::string& line) {
        // Every line is counted, even with no output set, so the quiet check still sees activity.
        ++written;
        if (output) output(line);
    }

    void error(const std::string& message, const std::string& line) {
        // The offending line is sanitized so the error object stays valid JSON even for bad bytes.
        write("{\"error\":" + jsonQuoted(message) + ",\"line\":" + jsonQuoted(validUTF8(line)) + "}");
    }

    // The line with each byte that starts no UTF-8 character replaced by U+FFFD, so that the answer stays JSON.
    static std::string validUTF8(std::string_view line) {
        if (Foundation::isValidUTF8(line)) return std::string(line);
        std::string out;
        for (std::size_t i = 0; i < line.size();) {
            // Grows n up to 4 bytes until the bytes at i form a valid character. For example,
            // "\xC3\xA9" becomes valid at n = 2 and is copied whole. A byte that no length makes
            // valid, such as a lone continuation byte, becomes one U+FFFD, and i advances by one.
            std::size_t n = 1;
            while (n < 4 && i + n < line.size() && !Foundation::isValidUTF8(line.substr(i, n))) ++n;
            if (Foundation::isValidUTF8(line.substr(i, n))) {
                out += line.substr(i, n);
                i += n;
            } else {
                out += "\uFFFD";
                ++i;
            }
        }
        return out;
    }

    // Events may still be on their way when the last call has its outcome (an activation's, the counterpart's
    // messages): the console ends only after a quiet period without any line.
    void finishIfDone() {
        // At most one timer is pending at a time, and it is armed only once input has ended and no
        // call is pending.
        if (!inputEnded || outstanding > 0 || quietCheckArmed || finished) return;
        quietCheckArmed = true;
        // The timer remembers written as mark. If any line was written before it fires, a full new
        // period is armed from that moment, so a 0.5 s period whose check sees a new line ends no
        // sooner than 0.5 s after that check.
        scriptQueue().asyncAfter(quietPeriod, [self = shared_from_this(), mark = written] {
            self->quietCheckArmed = false;
            // A stream the script started and never stopped (an audio capture) is never quiet: the limit ends it.
            bool lingered = std::chrono::steady_clock::now() - self->inputEndedAt >
                            std::chrono::duration<double>(ScriptConsole::lingerLimit);
            if (self->written != mark && !lingered) {
                self->finishIfDone();
                return;
            }
            if (self->outstanding > 0) return;
            // The hold is dropped before finished is announced, so a waiter woken by finished
            // already sees the app no longer held.
            self->hold.reset();
            std::lock_guard lock(self->mutex);
            self->finished = true;
            self->changed.notify_all();
        });
    }
};

namespace {

void handleCall(const std::shared_ptr<ScriptConsole::State>& state, const Foundation::Dictionary& request,
                const std::string& line);

void handleLine(const std::shared_ptr<ScriptConsole::State>& state, const std::string& line) {
    // A line of only spaces, tabs or carriage returns writes nothing and does not count as
    // activity.
    if (line.find_first_not_of(" \t\r") == std::string::npos) return;
    Foundation::Value request;
    try {
        request = JSONSerialization::jsonObject(line);
    } catch (const Foundation::Error&) {
        state->error("not JSON", line);
        return;
    }
    auto dictionary = request.asDictionary();
    if (!dictionary) {
        state->error("expected a JSON object", line);
        return;
    }
    // A string "constants" key wins over "call"; a non-string value falls through to the call path
    // and is checked there.
    if (auto name = request.find("constants"); name && name->asString()) {
        auto runtime = state->runtime.lock();
        // An expired runtime answers the same way as an unknown module.
        auto constants = runtime ? runtime->constants(*name->asString()) : std::nullopt;
        state->write("{\"constants\":" + jsonQuoted(*name->asString()) +
                     (constants ? ",\"value\":" + JSONSerialization::data(*constants)
                                : ",\"error\":" + jsonQuoted("No native module named " + *name->asString())) +
                     "}");
        return;
    }
    handleCall(state, *dictionary, line);
}

void handleCall(const std::shared_ptr<ScriptConsole::State>& state, const Foundation::Dictionary& request,
                const std::string& line) {
    auto call = request.find("call");
    const std::string* name = call == request.end() ? nullptr : call->second.asString();
    auto dot = name ? name->find('.') : std::string::npos;
    // Needs a dot with text on both sides, so "Echo", ".f" and "M." are rejected. The first dot
    // splits the name, so "A.b.c" calls module A, function "b.c".
    if (!name || dot == std::string::npos || dot == 0 || dot + 1 == name->size()) {
        state->error("expected {\"call\":\"Module.function\",\"args\":[...]}", line);
        return;
    }
    Foundation::Array arguments;
    // Absent "args" means no arguments; "args" present but not an array is an error.
    if (auto args = request.find("args"); args != request.end()) {
        if (!args->second.asArray()) {
            state->error("\"args\" must be an array", line);
            return;
        }
        arguments = *args->second.asArray();
    }
    std::string head = "{\"call\":" + jsonQuoted(*name);
    // The id is echoed as JSON of whatever type it had, so a caller can match replies that may
    // come in any order.
    if (auto id = request.find("id"); id != request.end())
        head += ",\"id\":" + JSONSerialization::data(id->second);

    auto runtime = state->runtime.lock();
    if (!runtime) {
        state->write(
            head +
            ",\"reject\":{\"code\":\"E_INVALIDATED\",\"message\":\"The runtime is no longer running\"}}");
        return;
    }
    // Counted before the call so finishIfDone cannot end the console while this outcome is due;
    // the callback runs on the script thread, where the counter lives.
    ++state->outstanding;
    runtime->callFunction(
        name->substr(0, dot), name->substr(dot + 1), std::move(arguments),
        [state, head](const CallOutcome& outcome) {
            switch (outcome.kind) {
                case CallOutcome::Kind::resolved:
                    state->write(head + ",\"resolve\":" + JSONSerialization::data(outcome.value) + "}");
                    break;
                case CallOutcome::Kind::rejected:
                    state->write(head + ",\"reject\":{\"code\":" + jsonQuoted(outcome.code) +
                                 ",\"message\":" + jsonQuoted(outcome.message) + "}}");
                    break;
                case CallOutcome::Kind::done:
                    state->write(head + ",\"done\":true}");
                    break;
            }
            --state->outstanding;
            state->finishIfDone();
        });
}

}  // namespace

ScriptConsole::ScriptConsole(std::istream& input, Output output, double quietPeriod)
    : input_(input), state_(std::make_shared<State>()) {
    state_->output = std::move(output);
    state_->quietPeriod = quietPeriod;
    // The app is held open from construction, even before start, until the quiet check finishes.
    state_->hold = UIKit::UIApplication::sharedApplication().holdOpen();
}

ScriptConsole::~ScriptConsole() {
    // The reader reads `input_`, which may go away with its owner once this returns.
    std::unique_lock lock(state_->mutex);
    // Waits only if start launched the reader, and then until the input reaches end of stream or
    // fails, since the reader stops only there.
    state_->changed.wait(lock, [this] { return !readerStarted_ || state_->readerDone; });
}

void ScriptConsole::start(Runtime& runtime, const std::optional<ScriptSource>& source) {
    auto state = state_;
    // The runtime is held weakly, so the console does not keep it alive; once it has expired,
    // calls are answered with E_INVALIDATED.
    state->runtime = runtime.weak_from_this();
    // Empty module and event names subscribe to every event, for as long as events_ lives.
    events_ = runtime.addEventListener(
        "", "", [state](const std::string& module, const std::string& event, const Foundation::Value& body) {
            state->write("{\"event\":" + jsonQuoted(module + "." + event) +
                         ",\"body\":" + JSONSerialization::data(body) + "}");
        });
    // A URL listener is registered only when the bundle declares one, the same test StandInEngine
    // uses; with no source, none is registered.
    if (source && declaresURLListener(source->text)) {
        links_ = runtime.addURLListener([state](const Foundation::URL& url) {
            state->write("{\"url\":" + jsonQuoted(url.absoluteString()) + "}");
        });
    }
    // Detached: in the app the console lives as long as the process, and nothing could join it at the end.
    readerStarted_ = true;
    std::thread([state, &input = input_] {
        std::string line;
        while (std::getline(input, line)) {
            // The reader never touches the script-thread fields; each line is copied into its own
            // task.
            scriptQueue().async([state, line] { handleLine(state, line); });
        }
        // Posted only after every line's task has been posted.
        scriptQueue().async([state] {
            state->inputEnded = true;
            state->inputEndedAt = std::chrono::steady_clock::now();
            state->finishIfDone();
        });
        std::lock_guard lock(state->mutex);
        state->readerDone = true;
        state->changed.notify_all();
    }).detach();
}

void ScriptConsole::waitUntilFinished() {
    std::unique_lock lock(state_->mutex);
    // Without start no reader runs and finished is never set, so this never returns.
    state_->changed.wait(lock, [this] { return state_->finished; });
}

}  // namespace ScriptRuntime
