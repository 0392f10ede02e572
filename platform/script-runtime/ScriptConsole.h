#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <string>

#include "platform/script-runtime/ScriptEngine.h"

namespace ScriptRuntime {

// Plays the script's part from outside, until a real engine runs the bundle: it reads one JSON object per
// line and writes one JSON object per line. Input:
//   {"call":"Module.function","args":[...],"id":<any>}    calls a native function ("args" and "id" optional)
//   {"constants":"Module"}                                 reads a module's constants
// Output (keys in this order; "id" only when the call had one):
//   {"call":"Module.function","id":<any>,"resolve":<value>}                      the promise resolved
//   {"call":"Module.function","id":<any>,"reject":{"code":"…","message":"…"}}   the promise was rejected
//   {"call":"Module.function","id":<any>,"done":true}         a method that returns nothing has run
//   {"constants":"Module","value":{…}}   or   {"constants":"Module","error":"…"}
//   {"event":"Module.event","body":<value>}                   every event of every module
//   {"url":"…"}                                               a link, when the bundle declares a URL listener
//   {"error":"…","line":"…"}                                  an input line that is no request
// Blank input lines are skipped. The console keeps the app open until its input has ended, every call has its
// outcome and no line has been written for a quiet period (what is due, such as the events that follow an
// activation, arrives by then), or at the latest `lingerLimit` after its input has ended.
class ScriptConsole : public ScriptEngine {
public:
    using Output = std::function<void(const std::string& line)>;
    static constexpr double defaultQuietPeriod = 0.5;  // seconds
    static constexpr double lingerLimit = 5;           // seconds after the input has ended

    // `input` must outlive the console. A harness that plays many short scripts in a row may shorten the quiet
    // period.
    ScriptConsole(std::istream& input, Output output, double quietPeriod = defaultQuietPeriod);
    ~ScriptConsole() override;
    ScriptConsole(const ScriptConsole&) = delete;
    ScriptConsole& operator=(const ScriptConsole&) = delete;

    void start(Runtime& runtime, const std::optional<ScriptSource>& source) override;

    // Blocks until the console is done (see above).
    void waitUntilFinished();

    struct State;  // shared with the reader thread and the script thread

private:
    std::istream& input_;
    std::shared_ptr<State> state_;
    Subscription events_;
    Subscription links_;
    bool readerStarted_ = false;
};

}  // namespace ScriptRuntime
