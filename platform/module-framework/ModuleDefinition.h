#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/module-framework/Convert.h"
#include "platform/module-framework/Promise.h"

namespace Modules {

namespace detail {
template <typename F>
struct Signature : Signature<decltype(&F::operator())> {};
template <typename C, typename R, typename... A>
struct Signature<R (C::*)(A...) const> {
    using Result = R;
    using Parameters = std::tuple<A...>;
};
template <typename C, typename R, typename... A>
struct Signature<R (C::*)(A...)> : Signature<R (C::*)(A...) const> {};
template <typename R, typename... A>
struct Signature<R (*)(A...)> {
    using Result = R;
    using Parameters = std::tuple<A...>;
};

template <typename... A>
struct LastIsPromise : std::false_type {};
template <typename First, typename... Rest>
struct LastIsPromise<First, Rest...>
    : std::bool_constant<sizeof...(Rest) == 0 ? std::is_same_v<std::decay_t<First>, Promise>
                                              : LastIsPromise<Rest...>::value> {};

template <typename T>
T argument(const Foundation::Array& arguments, std::size_t index) {
    static const Foundation::Value absent;
    try {
        return fromValue<T>(index < arguments.size() ? arguments[index] : absent);
    } catch (const ArgumentError& e) {
        throw ArgumentError("argument " + std::to_string(index + 1) + ": " + e.what());
    }
}

template <typename R, typename... A>
struct Invoker {
    static constexpr std::size_t count = sizeof...(A);
    static constexpr bool takesPromise = LastIsPromise<A...>::value;
    static constexpr std::size_t scriptArguments = takesPromise ? count - 1 : count;

    template <typename F, std::size_t... I>
    static void call(F& body, const Foundation::Array& arguments, const Promise& promise,
                     std::index_sequence<I...>) {
        using Parameters = std::tuple<std::decay_t<A>...>;
        std::tuple<std::tuple_element_t<I, Parameters>...> values{
            argument<std::tuple_element_t<I, Parameters>>(arguments, I)...};
        if constexpr (takesPromise) {
            std::apply([&](auto&... v) { body(std::move(v)..., promise); }, values);
        } else if constexpr (std::is_void_v<R>) {
            std::apply([&](auto&... v) { body(std::move(v)...); }, values);
            promise.resolve();
        } else {
            promise.resolve(std::apply([&](auto&... v) { return body(std::move(v)...); }, values));
        }
    }
};

template <typename R, typename F, typename... A>
std::function<void(const Foundation::Array&, Promise)> makeInvoker(F body,
                                                                   std::type_identity<std::tuple<A...>>) {
    using Call = Invoker<R, A...>;
    return [body = std::move(body)](const Foundation::Array& arguments, Promise promise) mutable {
        if (arguments.size() > Call::scriptArguments) {
            throw ArgumentError("takes " + std::to_string(Call::scriptArguments) + " argument(s), got " +
                                std::to_string(arguments.size()));
        }
        Call::call(body, arguments, promise, std::make_index_sequence<Call::scriptArguments>{});
    };
}
}  // namespace detail

// What a module is to the script: its name, constants (read each time the script reads them), the events it
// may send, its asynchronous functions, and hooks that run when the framework creates and destroys the
// module.
//
// An asynchronous function's body takes native parameters, converted from the script's arguments (fromValue;
// a missing argument is null, which only an optional takes). Either it returns a value, which resolves the
// promise (nothing resolves with null), or its last parameter is a Promise that it settles itself, now or
// later, on any thread. A throw rejects the promise: an argument that does not fit with code "E_ARGUMENTS", a
// Foundation::Error with its code and description, anything else with "E_EXCEPTION".
class ModuleDefinition {
public:
    using Invoke = std::function<void(const Foundation::Array& arguments, Promise promise)>;
    struct Function {
        std::string name;
        Invoke invoke;
    };

    explicit ModuleDefinition(std::string name) : name_(std::move(name)) {}

    ModuleDefinition& constants(std::function<Foundation::Dictionary()> read) {
        constants_ = std::move(read);
        return *this;
    }
    ModuleDefinition& events(std::vector<std::string> names) {
        events_ = std::move(names);
        return *this;
    }
    template <typename F>
    ModuleDefinition& asyncFunction(std::string name, F body) {
        using Signature = detail::Signature<std::decay_t<F>>;
        functions_.push_back(
            {std::move(name), detail::makeInvoker<typename Signature::Result>(
                                  std::move(body), std::type_identity<typename Signature::Parameters>{})});
        return *this;
    }
    ModuleDefinition& onCreate(std::function<void()> hook) {
        onCreate_ = std::move(hook);
        return *this;
    }
    ModuleDefinition& onDestroy(std::function<void()> hook) {
        onDestroy_ = std::move(hook);
        return *this;
    }

    const std::string& moduleName() const { return name_; }
    Foundation::Dictionary readConstants() const {
        return constants_ ? constants_() : Foundation::Dictionary{};
    }
    const std::vector<std::string>& eventNames() const { return events_; }
    const std::vector<Function>& functions() const { return functions_; }
    const std::function<void()>& createHook() const { return onCreate_; }
    const std::function<void()>& destroyHook() const { return onDestroy_; }

private:
    std::string name_;
    std::function<Foundation::Dictionary()> constants_;
    std::vector<std::string> events_;
    std::vector<Function> functions_;
    std::function<void()> onCreate_;
    std::function<void()> onDestroy_;
};

}  // namespace Modules
