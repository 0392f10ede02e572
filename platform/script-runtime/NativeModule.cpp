/*
 * Provides the script queue and the event channel that lets through only a module's declared event
 * names and forwards them to the runtime's sink.
 */
#include "platform/script-runtime/NativeModule.h"

#include <algorithm>

#include "platform/script-runtime/RuntimeLog.h"

namespace ScriptRuntime {

Foundation::DispatchQueue& scriptQueue() {
    static auto* queue = new Foundation::DispatchQueue("script-runtime.script");
    return *queue;
}

EventChannel::EventChannel(std::string moduleName, std::vector<std::string> events, EventSink sink)
    : moduleName_(std::move(moduleName)), events_(std::move(events)), sink_(std::move(sink)) {}

bool EventChannel::send(const std::string& event, Foundation::Value body) {
    if (std::find(events_.begin(), events_.end(), event) == events_.end()) {
        logWarning("\"" + event + "\" is not a supported event of " + moduleName_ + "; dropped");
        return false;
    }
    // The lock is held while the sink runs, so close() waits for an event that is passing; the
    // name check needs no lock because events_ never changes.
    std::lock_guard lock(mutex_);
    if (!sink_) return false;
    sink_(moduleName_, event, std::move(body));
    return true;
}

void EventChannel::close() {
    std::lock_guard lock(mutex_);
    sink_ = nullptr;
}

bool EventChannel::isOpen() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(sink_);
}

}  // namespace ScriptRuntime
