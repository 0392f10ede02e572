/*
 * Copies of a promise share one state; the first settle takes the callback out under the lock, and
 * later ones find it settled and return.
 */
#include "platform/module-framework/Promise.h"

namespace Modules {

Promise::Promise(Settle settle) : state_(std::make_shared<State>()) {
    state_->settle = std::move(settle);
}

void Promise::reject(std::string code, std::string message) const {
    settle(ScriptRuntime::CallOutcome::reject(std::move(code), std::move(message)));
}

void Promise::reject(const Foundation::Error& error) const {
    settle(ScriptRuntime::CallOutcome::reject(std::to_string(error.code()), error.localizedDescription()));
}

void Promise::settle(ScriptRuntime::CallOutcome outcome) const {
    Settle settle;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->settled) return;
        state_->settled = true;
        settle = std::move(state_->settle);
    }
    // The callback runs after the lock is released and is dropped once called, so its captures go
    // with it.
    if (settle) settle(std::move(outcome));
}

}  // namespace Modules
