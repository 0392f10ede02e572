#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/foundation/Date.h"

namespace Foundation {

class Value;
using Array = std::vector<Value>;
using Dictionary = std::map<std::string, Value, std::less<>>;
using Data = std::vector<std::uint8_t>;

// A property-list value (plus null, which the script bridge needs). The type is kept exactly: an integer is not a
// boolean, a text of digits is not a number.
class Value {
public:
    enum class Type { null, boolean, integer, real, string, data, date, array, dictionary };

    Value() = default;
    Value(std::nullptr_t) {}
    template <typename B, std::enable_if_t<std::is_same_v<B, bool>, int> = 0>
    Value(B b) : storage_(b) {}
    template <typename I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>, int> = 0>
    Value(I i) : storage_(static_cast<std::int64_t>(i)) {}
    Value(double d) : storage_(d) {}
    Value(const char* s) : storage_(std::string(s)) {}
    Value(std::string s) : storage_(std::move(s)) {}
    Value(std::string_view s) : storage_(std::string(s)) {}
    Value(Data d) : storage_(std::move(d)) {}
    Value(Date d) : storage_(d) {}
    Value(Array a) : storage_(std::move(a)) {}
    Value(Dictionary d) : storage_(std::move(d)) {}

    // A dictionary made from a record: written out (JSON), its keys keep the order of the record's fields, as an
    // object's keys do for a script. Lookups and equality ignore the order. A field named twice keeps its first
    // value.
    static Value record(std::vector<std::pair<std::string, Value>> fields);

    Type type() const { return static_cast<Type>(storage_.index()); }
    bool isNull() const { return type() == Type::null; }
    bool isNumber() const { return type() == Type::integer || type() == Type::real; }

    // Each accessor answers only for its own type; asNumber takes an integer or a real.
    std::optional<bool> asBool() const;
    std::optional<std::int64_t> asInteger() const;
    std::optional<double> asNumber() const;
    const std::string* asString() const { return std::get_if<std::string>(&storage_); }
    const Data* asData() const { return std::get_if<Data>(&storage_); }
    std::optional<Date> asDate() const;
    const Array* asArray() const { return std::get_if<Array>(&storage_); }
    const Dictionary* asDictionary() const { return std::get_if<Dictionary>(&storage_); }
    Array* asArray() { return std::get_if<Array>(&storage_); }
    Dictionary* asDictionary() { return std::get_if<Dictionary>(&storage_); }

    // Dictionary lookup; nullptr when this is no dictionary or the key is missing.
    const Value* find(std::string_view key) const;

    // The dictionary's entries in the order they are written out: a record's fields in their order (then any key
    // added since, sorted), else sorted by key. Empty for any other type.
    std::vector<const Dictionary::value_type*> entriesInOrder() const;
    bool hasKeyOrder() const { return keyOrder_ != nullptr; }

    bool operator==(const Value& other) const { return storage_ == other.storage_; }

    // A short, stable text for logs and test output: JSON-like, dates as ISO 8601, data as <hex>.
    std::string debugDescription() const;

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Data, Date, Array, Dictionary> storage_;
    // Set only for a record's dictionary; shared by its copies.
    std::shared_ptr<const std::vector<std::string>> keyOrder_;
};

const char* typeName(Value::Type type);

}  // namespace Foundation
