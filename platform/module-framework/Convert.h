#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

namespace Modules {

// A script value that a native parameter cannot take. Caught by the framework, which rejects the call.
class ArgumentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A record crosses to and from the script as a dictionary keyed by its field names, in the order of its fields:
//     struct Transfer {
//         std::string uri;
//         double process = 0;
//         static constexpr auto recordFields() {
//             return std::make_tuple(Modules::field("uri", &Transfer::uri), Modules::field("process",
//             &Transfer::process));
//         }
//     };
// From the script, a missing key keeps the field's default; a value of another type is an ArgumentError.
template <typename T, typename M>
struct RecordField {
    const char* key;
    M T::*member;
};

template <typename T, typename M>
constexpr RecordField<T, M> field(const char* key, M T::*member) {
    return {key, member};
}

template <typename T>
concept Record = requires {
    T::recordFields();
};

namespace detail {
template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};
template <typename T>
inline constexpr bool alwaysFalse = false;

inline ArgumentError mismatch(const char* expected, const Foundation::Value& value) {
    return ArgumentError(std::string("expected ") + expected + ", got " + Foundation::typeName(value.type()));
}
}  // namespace detail

// Native value -> script value. URLs become their absolute text; records become dictionaries.
template <typename T>
Foundation::Value toValue(const T& value) {
    using Foundation::Value;
    if constexpr (std::is_same_v<T, Value>) {
        return value;
    } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, Foundation::Dictionary> ||
                         std::is_same_v<T, Foundation::Array> || std::is_same_v<T, Foundation::Data> ||
                         std::is_same_v<T, Foundation::Date> || std::is_same_v<T, std::nullptr_t>) {
        return Value(value);
    } else if constexpr (std::is_integral_v<T>) {
        // An unsigned value past the int64 range goes as a number, not wrapped to a negative integer.
        if (!std::in_range<std::int64_t>(value)) return Value(static_cast<double>(value));
        return Value(static_cast<std::int64_t>(value));
    } else if constexpr (std::is_floating_point_v<T>) {
        return Value(static_cast<double>(value));
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return Value(std::string(std::string_view(value)));
    } else if constexpr (std::is_same_v<T, Foundation::URL>) {
        return Value(value.absoluteString());
    } else if constexpr (detail::IsOptional<T>::value) {
        return value ? toValue(*value) : Value(nullptr);
    } else if constexpr (detail::IsVector<T>::value) {
        Foundation::Array array;
        array.reserve(value.size());
        for (const auto& element : value) array.push_back(toValue(element));
        return Value(std::move(array));
    } else if constexpr (Record<T>) {
        std::vector<std::pair<std::string, Value>> fields;
        std::apply([&](const auto&... f) { (fields.emplace_back(f.key, toValue(value.*(f.member))), ...); },
                   T::recordFields());
        return Value::record(std::move(fields));
    } else {
        static_assert(detail::alwaysFalse<T>, "no script value for this type");
    }
}

// Script value -> native value; throws ArgumentError when the value does not fit. A whole real fits an
// integer; an integer fits a real; null fits only an optional (as nullopt) or a Value.
template <typename T>
T fromValue(const Foundation::Value& value) {
    using Foundation::Value;
    if constexpr (std::is_same_v<T, Value>) {
        return value;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (auto b = value.asBool()) return *b;
        throw detail::mismatch("a boolean", value);
    } else if constexpr (std::is_integral_v<T>) {
        if (auto i = value.asInteger()) {
            if (std::in_range<T>(*i)) return static_cast<T>(*i);
            throw ArgumentError("the number " + std::to_string(*i) + " is out of range");
        }
        if (auto d = value.asNumber()) {
            // min() is a power of two (or zero) and max() + 1 is 2^digits, both exact as doubles.
            if (std::trunc(*d) == *d && *d >= static_cast<double>(std::numeric_limits<T>::min()) &&
                *d < std::ldexp(1.0, std::numeric_limits<T>::digits)) {
                return static_cast<T>(*d);
            }
            throw ArgumentError("expected a whole number, got " + std::to_string(*d));
        }
        throw detail::mismatch("a whole number", value);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (auto d = value.asNumber()) return static_cast<T>(*d);
        throw detail::mismatch("a number", value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (auto s = value.asString()) return *s;
        throw detail::mismatch("a string", value);
    } else if constexpr (std::is_same_v<T, Foundation::URL>) {
        auto s = value.asString();
        if (!s) throw detail::mismatch("a URL string", value);
        if (auto url = Foundation::URL::parse(*s)) return *url;
        throw ArgumentError("\"" + *s + "\" is no URL");
    } else if constexpr (std::is_same_v<T, Foundation::Dictionary>) {
        if (auto d = value.asDictionary()) return *d;
        throw detail::mismatch("a dictionary", value);
    } else if constexpr (std::is_same_v<T, Foundation::Array>) {
        if (auto a = value.asArray()) return *a;
        throw detail::mismatch("an array", value);
    } else if constexpr (std::is_same_v<T, Foundation::Data>) {
        if (auto d = value.asData()) return *d;
        throw detail::mismatch("data", value);
    } else if constexpr (std::is_same_v<T, Foundation::Date>) {
        if (auto d = value.asDate()) return *d;
        throw detail::mismatch("a date", value);
    } else if constexpr (detail::IsOptional<T>::value) {
        if (value.isNull()) return std::nullopt;
        return fromValue<typename T::value_type>(value);
    } else if constexpr (detail::IsVector<T>::value) {
        auto array = value.asArray();
        if (!array) throw detail::mismatch("an array", value);
        T out;
        out.reserve(array->size());
        for (std::size_t i = 0; i < array->size(); ++i) {
            try {
                out.push_back(fromValue<typename T::value_type>((*array)[i]));
            } catch (const ArgumentError& e) {
                throw ArgumentError("[" + std::to_string(i) + "]: " + e.what());
            }
        }
        return out;
    } else if constexpr (Record<T>) {
        if (!value.asDictionary()) throw detail::mismatch("a dictionary", value);
        T record{};
        std::apply(
            [&](const auto&... f) {
                auto read = [&](const auto& fieldOf) {
                    using Member = std::remove_cvref_t<decltype(record.*(fieldOf.member))>;
                    auto found = value.find(fieldOf.key);
                    if (!found) return;
                    try {
                        record.*(fieldOf.member) = fromValue<Member>(*found);
                    } catch (const ArgumentError& e) {
                        throw ArgumentError(std::string(fieldOf.key) + ": " + e.what());
                    }
                };
                (read(f), ...);
            },
            T::recordFields());
        return record;
    } else {
        static_assert(detail::alwaysFalse<T>, "no native value for this type");
    }
}

}  // namespace Modules
