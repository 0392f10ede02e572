/*
 * Builds a runtime with its native modules, starts a script engine on the script queue, routes
 * function calls and events between modules and script, and delivers links. make collects bridge
 * modules, then package modules, drops duplicates by name, and records the runtime in a
 * process-wide list of weak pointers that link delivery scans. Outcomes and events reach the
 * script as tasks on the script queue. invalidate runs once, from the first call or the
 * destructor; afterwards calls reject, events are dropped and the modules are invalidated.
 */
#include "platform/script-runtime/Runtime.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/script-runtime/BridgeModule.h"
#include "platform/script-runtime/RuntimeLog.h"

namespace ScriptRuntime {

namespace {
std::mutex runtimesMutex;
std::vector<std::weak_ptr<Runtime>>& allRuntimes() {
    static auto* list = new std::vector<std::weak_ptr<Runtime>>();
    return *list;
}

// Gives nothing, after logging, when there is no URL, when it is not a file URL or when the file
// cannot be read; otherwise the whole file's bytes.
std::optional<ScriptSource> loadBundle(const std::optional<Foundation::URL>& url) {
    if (!url) {
        logError("No bundle URL present: there is no script to run");
        return std::nullopt;
    }
    if (!url->isFileURL()) {
        logError("Cannot load the bundle " + url->absoluteString() + ": only bundle files are read");
        return std::nullopt;
    }
    std::ifstream file(url->path(), std::ios::binary);
    std::ostringstream text;
    if (!file || !(text << file.rdbuf())) {
        logError("Cannot read the bundle " + url->absoluteString());
        return std::nullopt;
    }
    return ScriptSource{*url, text.str()};
}
}  // namespace

Runtime::Runtime(Configuration configuration) : configuration_(std::move(configuration)) {
    if (!configuration_.bridge) configuration_.bridge = std::make_shared<Bridge>();
}

std::shared_ptr<Runtime> Runtime::make(Configuration configuration) {
    auto runtime = std::shared_ptr<Runtime>(new Runtime(std::move(configuration)));
    std::weak_ptr<Runtime> weak = runtime;
    // The sink holds only a weak pointer, so modules keeping it do not keep the runtime alive;
    // each event becomes a script-queue task, dropped if the runtime is by then gone or
    // invalidated.
    EventSink events = [weak](const std::string& module, const std::string& event, Foundation::Value body) {
        scriptQueue().async([weak, module, event, body = std::move(body)] {
            if (auto self = weak.lock(); self && self->isValid()) self->dispatchEvent(module, event, body);
        });
    };

    std::vector<std::shared_ptr<NativeModule>> modules;
    auto add = [&](std::shared_ptr<NativeModule> module) {
        if (!module) return;
        auto name = module->name();
        // The first module of a name wins; bridge modules are added first, so if both a bridge
        // module and a package provide Recorder, the package's Recorder is invalidated and left
        // out.
        bool taken = std::any_of(modules.begin(), modules.end(), [&](auto& m) { return m->name() == name; });
        if (taken) {
            logWarning("A native module named " + name + " is already loaded; the second one is left out");
            module->invalidate();
            return;
        }
        modules.push_back(std::move(module));
    };
    for (auto& moduleClass : registeredBridgeModules()) add(makeBridgeNativeModule(moduleClass, events));
    if (runtime->configuration_.dependencyProvider) {
        for (auto& package : runtime->configuration_.dependencyProvider->modulePackages()) {
            if (!package) continue;
            for (auto& module : package->makeModules(events)) add(std::move(module));
        }
    }
    {
        std::lock_guard lock(runtime->mutex_);
        runtime->modules_ = std::move(modules);
    }
    {
        std::lock_guard lock(runtimesMutex);
        auto& list = allRuntimes();
        // Expired entries are pruned here, so the list keeps only runtimes still alive at the last
        // make.
        std::erase_if(list, [](auto& w) { return w.expired(); });
        list.push_back(runtime);
    }
    return runtime;
}

Runtime::~Runtime() {
    invalidate();
}

void Runtime::run(std::unique_ptr<ScriptEngine> engine) {
    if (!engine || !isValid()) return;
    // The bundle is read before the engine starts; a missing or unreadable bundle still starts the
    // engine, with no source.
    auto source = loadBundle(bridge().bundleURL());
    ScriptEngine* started = engine.get();
    {
        std::lock_guard lock(mutex_);
        // The runtime owns the engine before start runs; start runs synchronously on the script
        // queue and an std::exception from it is only logged.
        engine_ = std::move(engine);
    }
    scriptQueue().sync([&] {
        try {
            started->start(*this, source);
        } catch (const std::exception& e) {
            logError(std::string("The script engine failed to start: ") + e.what());
        }
    });
}

std::vector<std::string> Runtime::moduleNames() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (auto& m : modules_) names.push_back(m->name());
    return names;
}

std::shared_ptr<NativeModule> Runtime::module(const std::string& name) const {
    std::lock_guard lock(mutex_);
    for (auto& m : modules_) {
        if (m->name() == name) return m;
    }
    return nullptr;
}

std::optional<Foundation::Dictionary> Runtime::constants(const std::string& moduleName) {
    auto m = module(moduleName);
    if (!m) return std::nullopt;
    try {
        // A missing module gives nullopt, while a module whose constants throw gives an empty
        // dictionary, so callers can tell the two apart.
        return m->constants();
    } catch (const std::exception& e) {
        logError("Reading the constants of " + moduleName + " failed: " + e.what());
        return Foundation::Dictionary{};
    }
}

void Runtime::callFunction(const std::string& moduleName, const std::string& function,
                           Foundation::Array arguments, std::function<void(CallOutcome)> done) {
    // Every outcome, the rejections below included, reaches done as a task on the script queue; a
    // null done is tolerated.
    auto toScript = [done = std::move(done)](CallOutcome outcome) {
        scriptQueue().async([done, outcome = std::move(outcome)] {
            if (done) done(outcome);
        });
    };
    if (!isValid()) {
        toScript(CallOutcome::reject("E_INVALIDATED", "The runtime is no longer running"));
        return;
    }
    auto m = module(moduleName);
    if (!m) {
        toScript(CallOutcome::reject("E_NO_MODULE", "No native module named " + moduleName));
        return;
    }
    m->call(function, std::move(arguments), std::move(toScript));
}

std::future<CallOutcome> Runtime::callFunction(const std::string& moduleName, const std::string& function,
                                               Foundation::Array arguments) {
    // Shared because the callback is copied into a std::function and std::promise cannot be
    // copied; the future is ready once the outcome task runs on the script queue.
    auto promise = std::make_shared<std::promise<CallOutcome>>();
    auto future = promise->get_future();
    callFunction(moduleName, function, std::move(arguments),
                 [promise](CallOutcome outcome) { promise->set_value(std::move(outcome)); });
    return future;
}

Subscription Runtime::addEventListener(std::string moduleName, std::string event, EventListener listener) {
    std::uint64_t id;
    {
        std::lock_guard lock(mutex_);
        id = nextListenerId_++;
        eventListeners_.emplace(
            id, EventListenerEntry{std::move(moduleName), std::move(event), std::move(listener)});
    }
    std::weak_ptr<Runtime> weak = weak_from_this();
    // Holds a weak pointer, so cancelling after the runtime is gone does nothing.
    return Subscription([weak, id] {
        if (auto self = weak.lock()) {
            std::lock_guard lock(self->mutex_);
            self->eventListeners_.erase(id);
        }
    });
}

Subscription Runtime::addURLListener(URLListener listener) {
    std::uint64_t id;
    {
        std::lock_guard lock(mutex_);
        id = nextListenerId_++;
        urlListeners_.emplace(id, std::move(listener));
    }
    std::weak_ptr<Runtime> weak = weak_from_this();
    return Subscription([weak, id] {
        if (auto self = weak.lock()) {
            std::lock_guard lock(self->mutex_);
            self->urlListeners_.erase(id);
        }
    });
}

bool Runtime::hasURLListeners() const {
    std::lock_guard lock(mutex_);
    return isValid() && !urlListeners_.empty();
}

void Runtime::dispatchEvent(const std::string& moduleName, const std::string& event,
                            const Foundation::Value& body) {
    std::vector<EventListener> listeners;
    {
        std::lock_guard lock(mutex_);
        for (auto& [id, entry] : eventListeners_) {
            // An empty module or event name matches any; a listener added with module "" and event
            // "change" receives change from every module.
            if ((entry.module.empty() || entry.module == moduleName) &&
                (entry.event.empty() || entry.event == event)) {
                listeners.push_back(entry.listener);
            }
        }
    }
    // Listeners run outside the lock, so one may add or cancel subscriptions, which take the same
    // lock.
    for (auto& listener : listeners) listener(moduleName, event, body);
}

std::vector<std::shared_ptr<Runtime>> Runtime::runtimesListeningForURLs() {
    std::vector<std::shared_ptr<Runtime>> out;
    std::lock_guard lock(runtimesMutex);
    for (auto& weak : allRuntimes()) {
        if (auto runtime = weak.lock(); runtime && runtime->hasURLListeners())
            out.push_back(std::move(runtime));
    }
    return out;
}

void Runtime::deliverURL(const Foundation::URL& url) {
    scriptQueue().sync([&] {
        std::vector<URLListener> listeners;
        {
            std::lock_guard lock(mutex_);
            if (!isValid()) return;
            for (auto& [id, listener] : urlListeners_) listeners.push_back(listener);
        }
        // Listeners are copied under the lock and then called, all inside the synchronous
        // script-queue task.
        for (auto& listener : listeners) listener(url);
    });
}

void Runtime::invalidate() {
    // The exchange lets only the first call through, so a later call or the destructor does
    // nothing.
    if (!valid_.exchange(false)) return;
    std::vector<std::shared_ptr<NativeModule>> modules;
    {
        std::lock_guard lock(mutex_);
        modules = std::move(modules_);
        // Cleared after the move so the list is surely empty; the modules' invalidate then runs
        // outside the lock.
        modules_.clear();
        eventListeners_.clear();
        urlListeners_.clear();
    }
    for (auto& m : modules) m->invalidate();
}

}  // namespace ScriptRuntime
