#include "platform/foundation/JSON.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>

namespace Foundation {

namespace {
constexpr std::size_t kMaxDepth = 512;
constexpr const char* kNotValidJSON = "The given data was not valid JSON.";

// Where a value sits in its document: the member or element index at each level, from the root down.
using Position = std::vector<std::uint32_t>;

// Number literals whose value simdjson's tape cannot tell apart from an ordinary one.
enum class SpecialNumber {
    negativeZero,  // "-0" is stored as the integer 0
    tinyNonZero,   // non-zero digits that may have rounded to 0.0 (1e-400)
};

std::string_view trimmedBOM(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return bytes;
}

std::size_t numberEnd(std::string_view text, std::size_t i) {
    while (i < text.size()) {
        char c = text[i];
        if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E')
            ++i;
        else
            break;
    }
    return i;
}

std::size_t stringEnd(std::string_view text, std::size_t i) {  // i at the opening quote
    for (++i; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return text.size();
}

std::optional<SpecialNumber> classify(std::string_view literal) {
    if (literal == "-0") return SpecialNumber::negativeZero;
    auto mantissaEnd = literal.find_first_of("eE");
    auto mantissa = literal.substr(0, mantissaEnd);
    if (mantissa.find_first_of("123456789") == std::string_view::npos) return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(literal.data(), literal.data() + literal.size(), value);
    (void)end;
    if (error == std::errc() && value != 0) return std::nullopt;
    return SpecialNumber::tinyNonZero;
}

// Only a text holding one of these can have a special number; most documents skip the scan.
bool mayHoldSpecialNumbers(std::string_view text) {
    return text.find("-0") != std::string_view::npos || text.find("e-") != std::string_view::npos ||
           text.find("E-") != std::string_view::npos || text.find("0.0000000") != std::string_view::npos;
}

// Walks a document that simdjson accepted and notes the positions of its special numbers.
std::map<Position, SpecialNumber> scanSpecialNumbers(std::string_view text) {
    std::map<Position, SpecialNumber> found;
    Position position;
    for (std::size_t i = 0; i < text.size();) {
        char c = text[i];
        if (c == '{' || c == '[') {
            position.push_back(0);
            ++i;
        } else if (c == '}' || c == ']') {
            position.pop_back();
            ++i;
        } else if (c == ',') {
            ++position.back();
            ++i;
        } else if (c == '"') {
            i = stringEnd(text, i);
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            auto end = numberEnd(text, i);
            if (auto special = classify(text.substr(i, end - i))) found.emplace(position, *special);
            i = end;
        } else {
            ++i;
        }
    }
    return found;
}

// simdjson refuses integer literals beyond 64 bits, which are valid JSON numbers; written with a fraction
// they read as doubles. nullopt when there is no such literal.
std::optional<std::string> widenBigIntegers(std::string_view text) {
    std::string out;
    bool widened = false;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < text.size();) {
        char c = text[i];
        if (c == '"') {
            i = stringEnd(text, i);
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            auto end = numberEnd(text, i);
            auto literal = text.substr(i, end - i);
            if (literal.find_first_of(".eE") == std::string_view::npos) {
                bool fits;
                if (literal.starts_with('-')) {
                    std::int64_t v;
                    fits =
                        std::from_chars(literal.data(), literal.data() + literal.size(), v).ec == std::errc();
                } else {
                    std::uint64_t v;
                    fits =
                        std::from_chars(literal.data(), literal.data() + literal.size(), v).ec == std::errc();
                }
                if (!fits) {
                    out.append(text.substr(copied, end - copied));
                    out += ".0";
                    copied = end;
                    widened = true;
                }
            }
            i = end;
        } else {
            ++i;
        }
    }
    if (!widened) return std::nullopt;
    out.append(text.substr(copied));
    return out;
}

[[noreturn]] void throwCorrupted(std::vector<std::string> path) {
    throw DecodingError(DecodingError::Kind::dataCorrupted, std::move(path), kNotValidJSON);
}

std::string describe(const simdjson::dom::element& element) {
    switch (element.type()) {
        case simdjson::dom::element_type::ARRAY:
            return "an array";
        case simdjson::dom::element_type::OBJECT:
            return "a dictionary";
        case simdjson::dom::element_type::INT64:
        case simdjson::dom::element_type::UINT64:
        case simdjson::dom::element_type::DOUBLE:
            return "a number";
        case simdjson::dom::element_type::STRING:
            return "a string";
        case simdjson::dom::element_type::BOOL:
            return "a boolean";
        case simdjson::dom::element_type::NULL_VALUE:
            return "null";
    }
    return "a value";
}

[[noreturn]] void throwMismatch(const std::vector<std::string>& path, std::string_view expected,
                                const simdjson::dom::element& found) {
    throw DecodingError(
        DecodingError::Kind::typeMismatch, path,
        "Expected to decode " + std::string(expected) + " but found " + describe(found) + " instead.");
}

[[noreturn]] void throwNull(const std::vector<std::string>& path, std::string_view expected) {
    throw DecodingError(DecodingError::Kind::valueNotFound, path,
                        "Expected " + std::string(expected) + " value but found null instead.");
}

std::vector<std::string> appending(const std::vector<std::string>& path, std::string component) {
    auto out = path;
    out.push_back(std::move(component));
    return out;
}

// The parsed text and simdjson's tape for it; every node of the document shares it, read-only.
struct JSONStorage {
    simdjson::padded_string text;
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    std::map<Position, SpecialNumber> specialNumbers;

    simdjson::error_code load(std::string_view bytes) {
        text = simdjson::padded_string(bytes.data(), bytes.size());
        if (auto error = parser.allocate(std::max<std::size_t>(bytes.size(), 1), kMaxDepth)) return error;
        return parser.parse(text).get(root);
    }

    std::optional<SpecialNumber> special(const Position& position) const {
        if (specialNumbers.empty()) return std::nullopt;
        auto it = specialNumbers.find(position);
        if (it == specialNumbers.end()) return std::nullopt;
        return it->second;
    }

    // Parses a fresh document; the parser belongs to it alone, so documents never share state.
    static std::shared_ptr<const JSONStorage> parse(std::string_view bytes) {
        bytes = trimmedBOM(bytes);
        auto storage = std::make_shared<JSONStorage>();
        auto error = storage->load(bytes);
        if (error == simdjson::NUMBER_ERROR) {
            if (auto widened = widenBigIntegers(bytes)) error = storage->load(*widened);
        }
        // simdjson checks all of the text up front: invalid UTF-8 or a bad number fails the whole document
        // here, even inside a value that nobody decodes, where the platform's decoder would only fail on
        // decoding it.
        if (error) throwCorrupted({});
        std::string_view parsed(storage->text.data(), storage->text.size());
        if (mayHoldSpecialNumbers(parsed)) storage->specialNumbers = scanSpecialNumbers(parsed);
        return storage;
    }
};
}  // namespace

struct JSONNode::Impl {
    std::shared_ptr<const JSONStorage> storage;
    simdjson::dom::element element;
    Position position;                          // kept only when the document has special numbers
    std::vector<simdjson::dom::element> items;  // an array's elements, for unkeyed containers

    std::shared_ptr<const Impl> child(simdjson::dom::element value, std::uint32_t index) const {
        auto impl = std::make_shared<Impl>();
        impl->storage = storage;
        impl->element = value;
        if (!storage->specialNumbers.empty()) {
            impl->position = position;
            impl->position.push_back(index);
        }
        return impl;
    }
};

// ---- JSONNode

bool JSONNode::isNull() const {
    return !impl_ || impl_->element.is_null();
}

KeyedDecodingContainer JSONNode::keyedContainer() const {
    if (isNull()) throwNull(path_, "Dictionary<String, Any>");
    if (!impl_->element.is_object()) throwMismatch(path_, "Dictionary<String, Any>", impl_->element);
    KeyedDecodingContainer container;
    container.node_ = *this;
    return container;
}

UnkeyedDecodingContainer JSONNode::unkeyedContainer() const {
    if (isNull()) throwNull(path_, "Array<Any>");
    if (!impl_->element.is_array()) throwMismatch(path_, "Array<Any>", impl_->element);
    // Index once: simdjson's own indexed access walks the array from its start.
    auto impl = std::make_shared<Impl>(*impl_);
    simdjson::dom::array array = impl_->element.get_array().value_unsafe();
    for (auto item : array) impl->items.push_back(item);
    UnkeyedDecodingContainer container;
    container.node_.impl_ = std::move(impl);
    container.node_.path_ = path_;
    return container;
}

std::string JSONNode::decodeString() const {
    if (isNull()) throwNull(path_, "String");
    std::string_view text;
    if (impl_->element.get_string().get(text)) throwMismatch(path_, "String", impl_->element);
    return std::string(text);
}

double JSONNode::decodeDouble() const {
    if (isNull()) throwNull(path_, "Double");
    const auto& element = impl_->element;
    switch (element.type()) {
        case simdjson::dom::element_type::INT64: {
            auto value = element.get_int64().value_unsafe();
            if (value == 0 && impl_->storage->special(impl_->position) == SpecialNumber::negativeZero)
                return -0.0;
            return static_cast<double>(value);
        }
        case simdjson::dom::element_type::UINT64:
            return static_cast<double>(element.get_uint64().value_unsafe());
        case simdjson::dom::element_type::DOUBLE: {
            auto value = element.get_double().value_unsafe();
            if (value == 0 && impl_->storage->special(impl_->position) == SpecialNumber::tinyNonZero)
                throwCorrupted(path_);
            return value;
        }
        default:
            throwMismatch(path_, "Double", element);
    }
}

bool JSONNode::decodeBool() const {
    if (isNull()) throwNull(path_, "Bool");
    bool value = false;
    if (impl_->element.get_bool().get(value)) throwMismatch(path_, "Bool", impl_->element);
    return value;
}

// ---- KeyedDecodingContainer

std::optional<JSONNode> KeyedDecodingContainer::child(std::string_view key) const {
    if (!node_.impl_) return std::nullopt;
    std::uint32_t index = 0;
    // The first of duplicate keys wins.
    simdjson::dom::object object = node_.impl_->element.get_object().value_unsafe();
    for (auto field : object) {
        if (field.key == key) {
            JSONNode node;
            node.impl_ = node_.impl_->child(field.value, index);
            node.path_ = appending(node_.path_, std::string(key));
            return node;
        }
        ++index;
    }
    return std::nullopt;
}

JSONNode KeyedDecodingContainer::require(std::string_view key) const {
    if (auto node = child(key)) return *node;
    throw DecodingError(DecodingError::Kind::keyNotFound, appending(node_.path_, std::string(key)),
                        "No value associated with key \"" + std::string(key) + "\".");
}

bool KeyedDecodingContainer::contains(std::string_view key) const {
    return child(key).has_value();
}

bool KeyedDecodingContainer::decodeNil(std::string_view key) const {
    auto node = child(key);
    return !node || node->isNull();
}

std::string KeyedDecodingContainer::decodeString(std::string_view key) const {
    return require(key).decodeString();
}

double KeyedDecodingContainer::decodeDouble(std::string_view key) const {
    return require(key).decodeDouble();
}

bool KeyedDecodingContainer::decodeBool(std::string_view key) const {
    return require(key).decodeBool();
}

std::optional<std::string> KeyedDecodingContainer::decodeStringIfPresent(std::string_view key) const {
    auto node = child(key);
    if (!node || node->isNull()) return std::nullopt;
    return node->decodeString();
}

std::optional<double> KeyedDecodingContainer::decodeDoubleIfPresent(std::string_view key) const {
    auto node = child(key);
    if (!node || node->isNull()) return std::nullopt;
    return node->decodeDouble();
}

std::optional<bool> KeyedDecodingContainer::decodeBoolIfPresent(std::string_view key) const {
    auto node = child(key);
    if (!node || node->isNull()) return std::nullopt;
    return node->decodeBool();
}

KeyedDecodingContainer KeyedDecodingContainer::nestedContainer(std::string_view key) const {
    return require(key).keyedContainer();
}

std::optional<KeyedDecodingContainer> KeyedDecodingContainer::nestedContainerIfPresent(
    std::string_view key) const {
    auto node = child(key);
    if (!node || node->isNull()) return std::nullopt;
    return node->keyedContainer();
}

UnkeyedDecodingContainer KeyedDecodingContainer::nestedUnkeyedContainer(std::string_view key) const {
    return require(key).unkeyedContainer();
}

// ---- UnkeyedDecodingContainer

std::size_t UnkeyedDecodingContainer::count() const {
    return node_.impl_ ? node_.impl_->items.size() : 0;
}

JSONNode UnkeyedDecodingContainer::at(std::size_t index) const {
    auto path = appending(node_.path_, "Index " + std::to_string(index));
    if (index >= count())
        throw DecodingError(DecodingError::Kind::valueNotFound, std::move(path),
                            "Unkeyed container is at end.");
    JSONNode node;
    node.impl_ = node_.impl_->child(node_.impl_->items[index], static_cast<std::uint32_t>(index));
    node.path_ = std::move(path);
    return node;
}

// ---- JSONDocument

JSONDocument JSONDocument::parse(std::string_view bytes) {
    auto storage = JSONStorage::parse(bytes);
    auto impl = std::make_shared<JSONNode::Impl>();
    impl->storage = storage;
    impl->element = storage->root;
    JSONDocument document;
    document.root_.impl_ = std::move(impl);
    return document;
}

// ---- JSONSerialization

namespace {
Value toValue(const simdjson::dom::element& element, const JSONStorage& storage, Position& position) {
    using Type = simdjson::dom::element_type;
    switch (element.type()) {
        case Type::NULL_VALUE:
            return Value();
        case Type::BOOL:
            return Value(element.get_bool().value_unsafe());
        case Type::INT64: {
            auto value = element.get_int64().value_unsafe();
            // An integer has no negative zero; a real keeps the sign.
            if (value == 0 && storage.special(position) == SpecialNumber::negativeZero) return Value(-0.0);
            return Value(value);
        }
        case Type::UINT64:
            return Value(static_cast<double>(element.get_uint64().value_unsafe()));
        case Type::DOUBLE: {
            double value = element.get_double().value_unsafe();
            if (value == 0 && storage.special(position) == SpecialNumber::tinyNonZero) throwCorrupted({});
            return Value(value);
        }
        case Type::STRING:
            return Value(std::string(element.get_string().value_unsafe()));
        case Type::ARRAY: {
            Array array;
            position.push_back(0);
            simdjson::dom::array items = element.get_array().value_unsafe();
            for (auto item : items) {
                array.push_back(toValue(item, storage, position));
                ++position.back();
            }
            position.pop_back();
            return Value(std::move(array));
        }
        case Type::OBJECT: {
            Dictionary dictionary;
            position.push_back(0);
            simdjson::dom::object fields = element.get_object().value_unsafe();
            for (auto field : fields) {
                auto value = toValue(field.value, storage, position);
                dictionary.emplace(std::string(field.key),
                                   std::move(value));  // the first of duplicates stays
                ++position.back();
            }
            position.pop_back();
            return Value(std::move(dictionary));
        }
    }
    return Value();
}

void appendNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

std::string base64(const Data& data) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        std::uint32_t n = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8) | data[i + 2];
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += alphabet[n & 63];
    }
    if (auto rest = data.size() - i; rest > 0) {
        std::uint32_t n = std::uint32_t{data[i]} << 16;
        if (rest == 2) n |= std::uint32_t{data[i + 1]} << 8;
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += rest == 2 ? alphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

void appendQuoted(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\u00";
                    out += hex[(c >> 4) & 0xF];
                    out += hex[c & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void write(std::string& out, const Value& value, bool pretty, int depth) {
    auto newline = [&](int level) {
        if (!pretty) return;
        out += '\n';
        out.append(static_cast<std::size_t>(level) * 2, ' ');
    };
    switch (value.type()) {
        case Value::Type::null:
            out += "null";
            break;
        case Value::Type::boolean:
            out += *value.asBool() ? "true" : "false";
            break;
        case Value::Type::integer:
            out += std::to_string(*value.asInteger());
            break;
        case Value::Type::real:
            appendNumber(out, *value.asNumber());
            break;
        case Value::Type::string:
            appendQuoted(out, *value.asString());
            break;
        case Value::Type::data:
            appendQuoted(out, base64(*value.asData()));
            break;
        case Value::Type::date:
            appendNumber(out, value.asDate()->timeIntervalSince1970);
            break;
        case Value::Type::array: {
            const auto& array = *value.asArray();
            out += '[';
            for (std::size_t i = 0; i < array.size(); ++i) {
                if (i > 0) out += ',';
                newline(depth + 1);
                write(out, array[i], pretty, depth + 1);
            }
            if (!array.empty()) newline(depth);
            out += ']';
            break;
        }
        case Value::Type::dictionary: {
            const auto& dictionary = *value.asDictionary();
            out += '{';
            bool first = true;
            for (const auto& [key, item] : dictionary) {
                if (!first) out += ',';
                first = false;
                newline(depth + 1);
                appendQuoted(out, key);
                out += pretty ? " : " : ":";
                write(out, item, pretty, depth + 1);
            }
            if (!dictionary.empty()) newline(depth);
            out += '}';
            break;
        }
    }
}
}  // namespace

Value JSONSerialization::jsonObject(std::string_view bytes) {
    auto storage = JSONStorage::parse(bytes);
    Position position;
    return toValue(storage->root, *storage, position);
}

std::string JSONSerialization::data(const Value& value, bool prettyPrinted) {
    std::string out;
    write(out, value, prettyPrinted, 0);
    return out;
}

std::string jsonQuoted(std::string_view text) {
    std::string out;
    appendQuoted(out, text);
    return out;
}

}  // namespace Foundation
