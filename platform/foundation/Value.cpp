/*
 * Implements Value's typed accessors, ordered records and the debug text. Each accessor reads the
 * variant with get_if and answers only for its own alternative. A record is a plain Dictionary
 * plus a shared list of its field names, which entriesInOrder walks before falling back to the
 * map's sorted order. describe writes the JSON-like text recursively and always iterates the map
 * in sorted key order, so the key list affects entriesInOrder but not debugDescription.
 */
#include "platform/foundation/Value.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Foundation {

std::optional<bool> Value::asBool() const {
    if (auto b = std::get_if<bool>(&storage_)) return *b;
    return std::nullopt;
}

std::optional<std::int64_t> Value::asInteger() const {
    if (auto i = std::get_if<std::int64_t>(&storage_)) return *i;
    return std::nullopt;
}

// An integer is widened to double, so integer storage also answers callers that ask for a number.
std::optional<double> Value::asNumber() const {
    if (auto i = std::get_if<std::int64_t>(&storage_)) return static_cast<double>(*i);
    if (auto d = std::get_if<double>(&storage_)) return *d;
    return std::nullopt;
}

std::optional<Date> Value::asDate() const {
    if (auto d = std::get_if<Date>(&storage_)) return *d;
    return std::nullopt;
}

const Value* Value::find(std::string_view key) const {
    auto dict = asDictionary();
    if (!dict) return nullptr;
    auto it = dict->find(key);
    return it == dict->end() ? nullptr : &it->second;
}

// emplace never overwrites, so a repeated name keeps its first value and is listed once. The key
// is copied into the map before it is moved into the order list. Example: fields a=1, b=2, a=3
// give {a:1, b:2} with order [a, b].
Value Value::record(std::vector<std::pair<std::string, Value>> fields) {
    Dictionary dictionary;
    auto order = std::make_shared<std::vector<std::string>>();
    order->reserve(fields.size());
    for (auto& [key, value] : fields) {
        if (dictionary.emplace(key, std::move(value)).second) order->push_back(std::move(key));
    }
    Value out(std::move(dictionary));
    out.keyOrder_ = std::move(order);
    return out;
}

std::vector<const Dictionary::value_type*> Value::entriesInOrder() const {
    std::vector<const Dictionary::value_type*> entries;
    auto dict = asDictionary();
    if (!dict) return entries;
    entries.reserve(dict->size());
    // Names whose key has since been removed through the mutable asDictionary are skipped.
    if (keyOrder_) {
        for (const auto& key : *keyOrder_) {
            if (auto it = dict->find(key); it != dict->end()) entries.push_back(&*it);
        }
    }
    // When every key was in the order list, this skips the per-entry linear search below.
    if (entries.size() == dict->size()) return entries;
    // Keys added after the record was built follow in the map's sorted order. Example: order [b,
    // a] with c added gives b, a, c.
    for (const auto& entry : *dict) {
        if (!keyOrder_ || std::find(keyOrder_->begin(), keyOrder_->end(), entry.first) == keyOrder_->end())
            entries.push_back(&entry);
    }
    return entries;
}

namespace {
void appendQuoted(std::string& out, const std::string& s) {
    out += '"';
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
            out += buf;
        } else {
            out += c;
        }
    }
    out += '"';
}

void describe(std::string& out, const Value& v) {
    switch (v.type()) {
        case Value::Type::null: out += "null"; break;
        case Value::Type::boolean: out += *v.asBool() ? "true" : "false"; break;
        case Value::Type::integer: out += std::to_string(*v.asInteger()); break;
        case Value::Type::real: {
            char buf[32];
            // %.17g prints enough digits to restore the double, so 12.5 stays 12.5, while a whole
            // real such as 72.0 prints as 72, the same text as an integer.
            std::snprintf(buf, sizeof buf, "%.17g", *v.asNumber());
            out += buf;
            break;
        }
        case Value::Type::string: appendQuoted(out, *v.asString()); break;
        case Value::Type::data: {
            out += '<';
            // Holds two hex digits and the terminator.
            char buf[4];
            for (auto byte : *v.asData()) {
                std::snprintf(buf, sizeof buf, "%02x", byte);
                out += buf;
            }
            out += '>';
            break;
        }
        // Not "@" + text: g++ 12 at -O3 takes that for an overlapping copy (a -Wrestrict false alarm).
        case Value::Type::date: out.append("@").append(v.asDate()->iso8601()); break;
        case Value::Type::array: {
            out += '[';
            bool first = true;
            for (auto& e : *v.asArray()) {
                if (!first) out += ',';
                first = false;
                describe(out, e);
            }
            out += ']';
            break;
        }
        case Value::Type::dictionary: {
            out += '{';
            bool first = true;
            for (auto& [k, e] : *v.asDictionary()) {
                if (!first) out += ',';
                first = false;
                appendQuoted(out, k);
                out += ':';
                describe(out, e);
            }
            out += '}';
            break;
        }
    }
}
}  // namespace

std::string Value::debugDescription() const {
    std::string out;
    describe(out, *this);
    return out;
}

// Gives the enum names used in messages such as fromValue's mismatch errors. The final return is
// reached only for a value outside the enumerators.
const char* typeName(Value::Type type) {
    switch (type) {
        case Value::Type::null: return "null";
        case Value::Type::boolean: return "boolean";
        case Value::Type::integer: return "integer";
        case Value::Type::real: return "real";
        case Value::Type::string: return "string";
        case Value::Type::data: return "data";
        case Value::Type::date: return "date";
        case Value::Type::array: return "array";
        case Value::Type::dictionary: return "dictionary";
    }
    return "unknown";
}

}  // namespace Foundation
