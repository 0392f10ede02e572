/*
 * Chooses script engines. A mutex-guarded, process-wide factory may be installed. Without one,
 * makeScriptEngine returns the line console on standard input when the process has a
 * "--script-console" argument, and StandInEngine otherwise. Also scans bundle text for the
 * whole-line URL-listener declaration that both engines check.
 */
#include "platform/script-runtime/ScriptEngine.h"

#include <iostream>
#include <mutex>

#include "platform/foundation/ProcessInfo.h"
#include "platform/script-runtime/Runtime.h"
#include "platform/script-runtime/RuntimeLog.h"
#include "platform/script-runtime/ScriptConsole.h"
#include "platform/uikit/DeviceConsole.h"

namespace ScriptRuntime {

namespace {
std::string_view trimmed(std::string_view s) {
    auto begin = s.find_first_not_of(" \t\r");
    // Input made only of blanks gives an empty view.
    if (begin == std::string_view::npos) return {};
    auto end = s.find_last_not_of(" \t\r");
    return s.substr(begin, end - begin + 1);
}

std::mutex factoryMutex;
ScriptEngineFactory& installedFactory() {
    // Allocated and never deleted, so the factory stays usable during static destruction.
    static auto* factory = new ScriptEngineFactory();
    return *factory;
}
}  // namespace

bool declaresURLListener(std::string_view source) {
    while (!source.empty()) {
        auto end = source.find('\n');
        auto line = trimmed(source.substr(0, end));
        // The comment marker must begin the trimmed line. "x(); // @listen url" starts with "x",
        // so it does not count, while "  //   @listen url  \r" trims to a match.
        if (line.starts_with("//") && trimmed(line.substr(2)) == "@listen url") return true;
        // A last line without a newline is checked before the loop stops.
        if (end == std::string_view::npos) break;
        source.remove_prefix(end + 1);
    }
    return false;
}

void StandInEngine::start(Runtime& runtime, const std::optional<ScriptSource>& source) {
    if (!source || !declaresURLListener(source->text)) return;
    // The subscription is stored in the engine, so the listener lasts as long as the engine does.
    urlListener_ = runtime.addURLListener(
        [](const Foundation::URL& url) { logInfo("[script] link " + url.absoluteString()); });
}

ScriptEngineFactory setScriptEngineFactory(ScriptEngineFactory factory) {
    std::lock_guard lock(factoryMutex);
    auto previous = std::move(installedFactory());
    installedFactory() = std::move(factory);
    return previous;
}

std::unique_ptr<ScriptEngine> makeScriptEngine() {
    // The factory is copied under the lock and called outside it, so it may itself call
    // setScriptEngineFactory without deadlock.
    ScriptEngineFactory factory;
    {
        std::lock_guard lock(factoryMutex);
        factory = installedFactory();
    }
    if (factory) return factory();
    for (auto& argument : Foundation::ProcessInfo::processInfo().arguments()) {
        if (argument == "--script-console") {
            return std::make_unique<ScriptConsole>(
                std::cin, [](const std::string& line) { UIKit::DeviceConsole::writeLine(line); });
        }
    }
    return std::make_unique<StandInEngine>();
}

}  // namespace ScriptRuntime
