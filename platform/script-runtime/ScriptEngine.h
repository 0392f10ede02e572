#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/URL.h"
#include "platform/script-runtime/NativeModule.h"

namespace ScriptRuntime {

class Runtime;

struct ScriptSource {
    Foundation::URL url;
    std::string text;
};

// Where a script engine plugs into the runtime.
class ScriptEngine {
public:
    virtual ~ScriptEngine() = default;
    // Called once, on the script thread, when the runtime starts: the engine runs the bundle (absent when
    // none could be loaded) and from then on acts as the script through `runtime`.
    virtual void start(Runtime& runtime, const std::optional<ScriptSource>& source) = 0;
};

// True when the bundle declares a URL listener: a line that reads "// @listen url" (spaces around it aside).
bool declaresURLListener(std::string_view source);

// The engine until a real one is plugged in. It runs no script code; it registers what the bundle declares (a
// URL listener, which writes each link it gets to the runtime's log at the info level as "[script] link
// <url>").
class StandInEngine : public ScriptEngine {
public:
    void start(Runtime& runtime, const std::optional<ScriptSource>& source) override;

private:
    Subscription urlListener_;
};

using ScriptEngineFactory = std::function<std::unique_ptr<ScriptEngine>()>;
// Installs the factory that the runtime asks for its engine (an empty one restores the default); returns the
// previous one.
ScriptEngineFactory setScriptEngineFactory(ScriptEngineFactory factory);
// The installed factory's engine; by default the script console on standard input and the device console when
// the app was launched with "--script-console", else the stand-in engine.
std::unique_ptr<ScriptEngine> makeScriptEngine();

}  // namespace ScriptRuntime
