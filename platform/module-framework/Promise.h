#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/module-framework/Convert.h"
#include "platform/script-runtime/NativeModule.h"

namespace Modules {

// The script's promise for one call of an asynchronous function. The first settlement counts; later ones are
// ignored. Copies share the promise; any thread.
class Promise {
public:
    using Settle = std::function<void(ScriptRuntime::CallOutcome)>;

    explicit Promise(Settle settle);

    // Resolves with the script value of `value` (see toValue); nothing resolves with null.
    template <typename T = std::nullptr_t>
    void resolve(const T& value = nullptr) const {
        settle(ScriptRuntime::CallOutcome::resolve(toValue(value)));
    }
    void reject(std::string code, std::string message) const;
    // The error's code as decimal text, and its localized description as the message.
    void reject(const Foundation::Error& error) const;

private:
    struct State {
        std::mutex mutex;
        bool settled = false;
        Settle settle;
    };
    void settle(ScriptRuntime::CallOutcome outcome) const;
    std::shared_ptr<State> state_;
};

}  // namespace Modules
