#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Value.h"

namespace ScriptRuntime {

// The thread the script runs on: every callback to the script side (outcomes, events, links) runs here.
Foundation::DispatchQueue& scriptQueue();

// What a call of a native function gives the script.
struct CallOutcome {
    enum class Kind {
        resolved,  // the promise resolved with `value`
        rejected,  // the promise was rejected with `code` and `message`
        done,      // a method without a promise has run
    };
    Kind kind = Kind::done;
    Foundation::Value value;
    std::string code;
    std::string message;

    static CallOutcome resolve(Foundation::Value value) { return {Kind::resolved, std::move(value), {}, {}}; }
    static CallOutcome reject(std::string code, std::string message) {
        return {Kind::rejected, nullptr, std::move(code), std::move(message)};
    }
    static CallOutcome finished() { return {}; }
    bool operator==(const CallOutcome&) const = default;
};

// Where native modules' events go: the runtime hands them to the script's listeners on the script thread.
using EventSink =
    std::function<void(const std::string& module, const std::string& event, Foundation::Value body)>;

// The road of one module's events to the script. Only the declared event names pass. Once closed (the
// module's runtime is gone) events are dropped; close() returns only when no event is passing any more. Any
// thread.
class EventChannel {
public:
    EventChannel(std::string moduleName, std::vector<std::string> events, EventSink sink);

    bool send(const std::string& event, Foundation::Value body);  // false when the event was dropped
    void close();
    bool isOpen() const;
    const std::string& moduleName() const { return moduleName_; }

private:
    const std::string moduleName_;
    const std::vector<std::string> events_;
    mutable std::mutex mutex_;
    EventSink sink_;
};

// How the runtime sees a native module, whichever form defines it.
class NativeModule {
public:
    virtual ~NativeModule() = default;

    virtual std::string name() const = 0;
    virtual std::vector<std::string> functionNames() const = 0;
    virtual std::vector<std::string> eventNames() const { return {}; }
    // Read each time the script asks for them.
    virtual Foundation::Dictionary constants() { return {}; }
    // Runs a function with the script's arguments. `done` receives the outcome exactly once, on any thread.
    virtual void call(const std::string& function, Foundation::Array arguments,
                      std::function<void(CallOutcome)> done) = 0;
    // The runtime is going away: the module's events stop and its teardown runs.
    virtual void invalidate() {}
};

// Keeps a listener registered while it lives; cancel() (or destruction) removes it. Any thread.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel() {
        if (auto c = std::exchange(cancel_, nullptr)) c();
    }

private:
    std::function<void()> cancel_;
};

}  // namespace ScriptRuntime
