#include "platform/foundation/JSON.h"

#include <simdjson.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#include "platform/foundation/Base64.h"

namespace Foundation {

namespace {
constexpr std::size_t kMaxDepth = 512;
constexpr const char* kNotValidJSON = "The given data was not valid JSON.";
// A thread keeps the parser of its last document for the next one, up to this size of text; larger documents
// get a parser of their own that goes with them.
constexpr std::size_t kKeptCapacity = std::size_t{1} << 18;
constexpr std::size_t kMinCapacity = std::size_t{1} << 12;

// Number literals whose value the parsed document cannot tell apart from an ordinary one.
enum class SpecialNumber {
    negativeZero,  // "-0" is stored as the integer 0
    tinyNonZero,   // non-zero digits that may have rounded to 0.0 (1e-400)
};

std::string_view trimmedBOM(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return bytes;
}

bool isNumberCharacter(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

std::size_t numberEnd(std::string_view text, std::size_t i) {
    while (i < text.size() && isNumberCharacter(text[i])) ++i;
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

// Calls visit(start, end) for each number literal of the text, in order, skipping over strings.
template <typename Visit>
void forEachNumberLiteral(std::string_view text, Visit visit) {
    for (std::size_t i = 0; i < text.size();) {
        char c = text[i];
        if (c == '"') {
            i = stringEnd(text, i);
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            auto end = numberEnd(text, i);
            visit(i, end);
            i = end;
        } else {
            ++i;
        }
    }
}

// The special literals of a text that the parser accepted, each with its rank among the number literals.
std::vector<std::pair<std::size_t, SpecialNumber>> scanSpecialNumbers(std::string_view text) {
    std::vector<std::pair<std::size_t, SpecialNumber>> found;
    std::size_t rank = 0;
    forEachNumberLiteral(text, [&](std::size_t start, std::size_t end) {
        if (auto special = classify(text.substr(start, end - start))) found.emplace_back(rank, *special);
        ++rank;
    });
    return found;
}

// simdjson refuses integer literals beyond 64 bits, which are valid JSON numbers; written with a fraction
// they read as doubles. nullopt when there is no such literal.
std::optional<std::string> widenBigIntegers(std::string_view text) {
    std::string out;
    bool widened = false;
    std::size_t copied = 0;
    forEachNumberLiteral(text, [&](std::size_t start, std::size_t end) {
        auto literal = text.substr(start, end - start);
        if (literal.find_first_of(".eE") != std::string_view::npos) return;
        bool fits;
        if (literal.starts_with('-')) {
            std::int64_t v;
            fits = std::from_chars(literal.data(), literal.data() + literal.size(), v).ec == std::errc();
        } else {
            std::uint64_t v;
            fits = std::from_chars(literal.data(), literal.data() + literal.size(), v).ec == std::errc();
        }
        if (!fits) {
            out.append(text.substr(copied, end - copied));
            out += ".0";
            copied = end;
            widened = true;
        }
    });
    if (!widened) return std::nullopt;
    out.append(text.substr(copied));
    return out;
}
}  // namespace

// A parsed document: simdjson's tape of it, read-only once parsed. The tape has one 64-bit word per value
// (two for a number), the type in the top byte; a container's word holds the position after its end, a
// string's the offset of its length and bytes in the string buffer.
class detail::JSONStorage : public detail::JSONStorageCount {
  public:
    simdjson::error_code load(std::string_view bytes, bool kept);

    char type(std::uint32_t at) const { return static_cast<char>(tape_[at] >> 56); }
    std::uint32_t after(std::uint32_t at) const {
        switch (type(at)) {
            case '{':
            case '[':
                return static_cast<std::uint32_t>(tape_[at]);
            case 'l':
            case 'u':
            case 'd':
                return at + 2;
            default:
                return at + 1;
        }
    }
    std::uint32_t end(std::uint32_t container) const { return after(container) - 1; }  // its closing word
    // A container's number of elements or members, saturated at 2^24 - 1.
    std::size_t count(std::uint32_t container) const { return (tape_[container] >> 32) & 0xFFFFFF; }
    std::string_view string(std::uint32_t at) const {
        const auto* start = strings_ + (tape_[at] & kPayloadMask);
        std::uint32_t length;
        std::memcpy(&length, start, sizeof length);
        return {reinterpret_cast<const char*>(start + sizeof length), length};
    }
    template <typename T>
    T number(std::uint32_t at) const {
        T value;
        std::memcpy(&value, &tape_[at + 1], sizeof value);
        return value;
    }
    // The first member with this key, 0 when there is none.
    std::uint32_t member(std::uint32_t object, std::string_view key) const {
        auto close = end(object);
        for (auto at = object + 1; at < close; at = after(at + 1))
            if (sameKey(string(at), key)) return at + 1;
        return 0;
    }
    // Only a number read as zero can be special; its document's text is searched the first time one is read.
    std::optional<SpecialNumber> special(std::uint32_t at) const {
        if (!specialNumbersFound_.load(std::memory_order_acquire)) locateSpecialNumbers();
        auto it = std::lower_bound(specialNumbers_.begin(), specialNumbers_.end(), at,
                                   [](const auto& entry, std::uint32_t p) { return entry.first < p; });
        if (it == specialNumbers_.end() || it->first != at) return std::nullopt;
        return it->second;
    }
    std::vector<std::string> pathTo(std::uint32_t target) const;

    static constexpr std::uint32_t kRoot = 1;

  private:
    static constexpr std::uint64_t kPayloadMask = (std::uint64_t{1} << 56) - 1;
    // Keys are short: comparing them in place beats a call to memcmp.
    static bool sameKey(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        std::size_t i = 0;
        for (; i + 4 <= a.size(); i += 4) {
            std::uint32_t x, y;
            std::memcpy(&x, a.data() + i, 4);
            std::memcpy(&y, b.data() + i, 4);
            if (x != y) return false;
        }
        for (; i < a.size(); ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    void locateSpecialNumbers() const;

    simdjson::dom::parser parser_;
    std::unique_ptr<char[]> text_;  // the padded copy the parser reads
    std::size_t textCapacity_ = 0;
    const std::uint64_t* tape_ = nullptr;
    const std::uint8_t* strings_ = nullptr;
    std::size_t textSize_ = 0;
    mutable std::mutex specialNumbersMutex_;
    mutable std::atomic<bool> specialNumbersFound_{false};
    mutable std::vector<std::pair<std::uint32_t, SpecialNumber>> specialNumbers_;  // by position, in order
};

namespace detail {

JSONStorageRef::JSONStorageRef(JSONStorage* adopted) noexcept : count_(adopted) {}

JSONStorage* JSONStorageRef::get() const noexcept {
    return static_cast<JSONStorage*>(count_);
}

void JSONStorageRef::destroy() noexcept {
    delete static_cast<JSONStorage*>(count_);
}

simdjson::error_code JSONStorage::load(std::string_view bytes, bool kept) {
    tape_ = nullptr;
    strings_ = nullptr;
    textSize_ = bytes.size();
    specialNumbers_.clear();
    specialNumbersFound_.store(false, std::memory_order_relaxed);
    if (parser_.capacity() < bytes.size() || parser_.max_depth() != kMaxDepth) {
        auto capacity = std::max<std::size_t>(bytes.size(), 1);
        if (kept) capacity = std::bit_ceil(std::max(capacity, kMinCapacity));
        if (auto error = parser_.allocate(capacity, kMaxDepth)) return error;
        if (auto error = parser_.doc.allocate(capacity)) return error;
    }
    if (textCapacity_ < bytes.size() + simdjson::SIMDJSON_PADDING) {
        textCapacity_ = std::max(bytes.size(), parser_.capacity()) + simdjson::SIMDJSON_PADDING;
        text_ = std::make_unique_for_overwrite<char[]>(textCapacity_);
    }
    if (!bytes.empty()) std::memcpy(text_.get(), bytes.data(), bytes.size());
    std::memset(text_.get() + bytes.size(), 0, simdjson::SIMDJSON_PADDING);
    simdjson::dom::element root;
    if (auto error = parser_.parse(text_.get(), bytes.size(), false).get(root)) return error;
    tape_ = parser_.doc.tape.get();
    strings_ = parser_.doc.string_buf.get();
    return simdjson::SUCCESS;
}

// The text's number literals and the tape's numbers come in the same order.
void JSONStorage::locateSpecialNumbers() const {
    std::lock_guard lock(specialNumbersMutex_);
    if (specialNumbersFound_.load(std::memory_order_relaxed)) return;
    auto found = scanSpecialNumbers(std::string_view(text_.get(), textSize_));
    auto next = found.begin();
    std::size_t rank = 0;
    auto last = static_cast<std::uint32_t>(tape_[0]);  // the closing root word
    for (std::uint32_t at = kRoot; at < last && next != found.end();) {
        auto t = type(at);
        if (t == 'l' || t == 'u' || t == 'd') {
            if (next->first == rank) specialNumbers_.emplace_back(at, (next++)->second);
            ++rank;
            at += 2;
        } else {
            ++at;
        }
    }
    specialNumbersFound_.store(true, std::memory_order_release);
}

std::vector<std::string> JSONStorage::pathTo(std::uint32_t target) const {
    std::vector<std::string> path;
    auto contains = [&](std::uint32_t value) { return value <= target && target < after(value); };
    for (auto at = kRoot; at != target;) {
        auto next = at;
        if (type(at) == '{') {
            for (auto key = at + 1; key < end(at); key = after(key + 1)) {
                if (contains(key + 1)) {
                    path.emplace_back(string(key));
                    next = key + 1;
                    break;
                }
            }
        } else if (type(at) == '[') {
            std::size_t index = 0;
            for (auto item = at + 1; item < end(at); item = after(item), ++index) {
                if (contains(item)) {
                    path.push_back("Index " + std::to_string(index));
                    next = item;
                    break;
                }
            }
        }
        if (next == at) break;  // not a position of this document
        at = next;
    }
    return path;
}

}  // namespace detail

namespace {
using detail::JSONStorage;
using detail::JSONStorageRef;

// The parser a thread keeps between documents; it is free when this holds its only reference.
struct KeptStorage {
    JSONStorageRef storage;
    JSONStorageRef lease() {
        if (!storage.get()) storage = JSONStorageRef(new JSONStorage());
        if (storage.get()->references.load(std::memory_order_acquire) != 1) return {};
        return storage;
    }
};
thread_local KeptStorage keptStorage;

// Parses a fresh document; its storage is shared by nothing else while the document lives.
JSONStorageRef parseStorage(std::string_view bytes) {
    bytes = trimmedBOM(bytes);
    JSONStorageRef storage;
    bool kept = bytes.size() <= kKeptCapacity;
    if (kept) storage = keptStorage.lease();
    if (!storage.get()) {
        storage = JSONStorageRef(new JSONStorage());
        kept = false;
    }
    auto* writable = storage.get();
    auto error = writable->load(bytes, kept);
    if (error == simdjson::NUMBER_ERROR) {
        if (auto widened = widenBigIntegers(bytes)) error = writable->load(*widened, kept);
    }
    // simdjson checks all of the text up front: invalid UTF-8 or a bad number fails the whole document
    // here, even inside a value that nobody decodes, where the platform's decoder would only fail on
    // decoding it.
    if (error) throw DecodingError(DecodingError::Kind::dataCorrupted, {}, kNotValidJSON);
    return storage;
}

const char* describe(char type) {
    switch (type) {
        case '[':
            return "an array";
        case '{':
            return "a dictionary";
        case 'l':
        case 'u':
        case 'd':
            return "a number";
        case '"':
            return "a string";
        case 't':
        case 'f':
            return "a boolean";
        case 'n':
            return "null";
    }
    return "a value";
}

// The errors find their coding path in the document only when thrown.
[[noreturn]] void throwCorrupted(const JSONStorage& storage, std::uint32_t at) {
    throw DecodingError(DecodingError::Kind::dataCorrupted, storage.pathTo(at), kNotValidJSON);
}

[[noreturn]] void throwMismatch(const JSONStorage& storage, std::uint32_t at, std::string_view expected) {
    throw DecodingError(DecodingError::Kind::typeMismatch, storage.pathTo(at),
                        "Expected to decode " + std::string(expected) + " but found " +
                            describe(storage.type(at)) + " instead.");
}

[[noreturn]] void throwNull(const JSONStorage* storage, std::uint32_t at, std::string_view expected) {
    throw DecodingError(DecodingError::Kind::valueNotFound,
                        storage ? storage->pathTo(at) : std::vector<std::string>{},
                        "Expected " + std::string(expected) + " value but found null instead.");
}

bool isNull(const JSONStorage* storage, std::uint32_t at) {
    return !storage || storage->type(at) == 'n';
}

std::string decodeString(const JSONStorage* storage, std::uint32_t at) {
    if (isNull(storage, at)) throwNull(storage, at, "String");
    if (storage->type(at) != '"') throwMismatch(*storage, at, "String");
    return std::string(storage->string(at));
}

double decodeDouble(const JSONStorage* storage, std::uint32_t at) {
    if (isNull(storage, at)) throwNull(storage, at, "Double");
    switch (storage->type(at)) {
        case 'l': {
            auto value = storage->number<std::int64_t>(at);
            if (value == 0 && storage->special(at) == SpecialNumber::negativeZero) return -0.0;
            return static_cast<double>(value);
        }
        case 'u':
            return static_cast<double>(storage->number<std::uint64_t>(at));
        case 'd': {
            auto value = storage->number<double>(at);
            if (value == 0 && storage->special(at) == SpecialNumber::tinyNonZero)
                throwCorrupted(*storage, at);
            return value;
        }
        default:
            throwMismatch(*storage, at, "Double");
    }
}

void checkObject(const JSONStorage* storage, std::uint32_t at) {
    if (isNull(storage, at)) throwNull(storage, at, "Dictionary<String, Any>");
    if (storage->type(at) != '{') throwMismatch(*storage, at, "Dictionary<String, Any>");
}

bool decodeBool(const JSONStorage* storage, std::uint32_t at) {
    if (isNull(storage, at)) throwNull(storage, at, "Bool");
    switch (storage->type(at)) {
        case 't':
            return true;
        case 'f':
            return false;
        default:
            throwMismatch(*storage, at, "Bool");
    }
}
}  // namespace

// ---- JSONNode

bool JSONNode::isNull() const {
    return Foundation::isNull(storage_.get(), position_);
}

KeyedDecodingContainer JSONNode::keyedContainer() const& {
    return JSONNode(*this).keyedContainer();
}

KeyedDecodingContainer JSONNode::keyedContainer() && {
    checkObject(storage_.get(), position_);
    KeyedDecodingContainer container;
    container.node_ = std::move(*this);
    return container;
}

UnkeyedDecodingContainer JSONNode::unkeyedContainer() const {
    const auto* storage = storage_.get();
    if (Foundation::isNull(storage, position_)) throwNull(storage, position_, "Array<Any>");
    if (storage->type(position_) != '[') throwMismatch(*storage, position_, "Array<Any>");
    UnkeyedDecodingContainer container;
    // Indexed once: finding an element walks the array from its start.
    auto close = storage->end(position_);
    container.items_.reserve(storage->count(position_));
    for (auto at = position_ + 1; at < close; at = storage->after(at)) container.items_.push_back(at);
    container.node_ = *this;
    return container;
}

std::string JSONNode::decodeString() const {
    return Foundation::decodeString(storage_.get(), position_);
}

double JSONNode::decodeDouble() const {
    return Foundation::decodeDouble(storage_.get(), position_);
}

bool JSONNode::decodeBool() const {
    return Foundation::decodeBool(storage_.get(), position_);
}

std::vector<std::string> JSONNode::codingPath() const {
    if (!storage_.get()) return {};
    return storage_.get()->pathTo(position_);
}

// ---- KeyedDecodingContainer

std::uint32_t KeyedDecodingContainer::find(std::string_view key) const {
    const auto* storage = node_.storage_.get();
    return storage ? storage->member(node_.position_, key) : 0;
}

std::uint32_t KeyedDecodingContainer::require(std::string_view key) const {
    if (auto at = find(key)) return at;
    auto path = codingPath();
    path.emplace_back(key);
    throw DecodingError(DecodingError::Kind::keyNotFound, std::move(path),
                        "No value associated with key \"" + std::string(key) + "\".");
}

KeyedDecodingContainer KeyedDecodingContainer::nested(std::uint32_t position) const {
    JSONNode node;
    node.storage_ = node_.storage_;
    node.position_ = position;
    return std::move(node).keyedContainer();
}

bool KeyedDecodingContainer::contains(std::string_view key) const {
    return find(key) != 0;
}

std::uint32_t KeyedDecodingContainer::present(std::string_view key) const {
    auto at = find(key);
    return at && !Foundation::isNull(node_.storage_.get(), at) ? at : 0;
}

bool KeyedDecodingContainer::decodeNil(std::string_view key) const {
    return present(key) == 0;
}

std::string KeyedDecodingContainer::decodeString(std::string_view key) const {
    return Foundation::decodeString(node_.storage_.get(), require(key));
}

double KeyedDecodingContainer::decodeDouble(std::string_view key) const {
    return Foundation::decodeDouble(node_.storage_.get(), require(key));
}

bool KeyedDecodingContainer::decodeBool(std::string_view key) const {
    return Foundation::decodeBool(node_.storage_.get(), require(key));
}

std::optional<std::string> KeyedDecodingContainer::decodeStringIfPresent(std::string_view key) const {
    auto at = present(key);
    if (!at) return std::nullopt;
    return Foundation::decodeString(node_.storage_.get(), at);
}

std::optional<double> KeyedDecodingContainer::decodeDoubleIfPresent(std::string_view key) const {
    auto at = present(key);
    if (!at) return std::nullopt;
    return Foundation::decodeDouble(node_.storage_.get(), at);
}

std::optional<bool> KeyedDecodingContainer::decodeBoolIfPresent(std::string_view key) const {
    auto at = present(key);
    if (!at) return std::nullopt;
    return Foundation::decodeBool(node_.storage_.get(), at);
}

KeyedDecodingContainer KeyedDecodingContainer::nestedContainer(std::string_view key) const {
    return nested(require(key));
}

std::optional<KeyedDecodingContainer> KeyedDecodingContainer::nestedContainerIfPresent(
    std::string_view key) const {
    auto at = present(key);
    if (!at) return std::nullopt;
    return nested(at);
}

UnkeyedDecodingContainer KeyedDecodingContainer::nestedUnkeyedContainer(std::string_view key) const {
    JSONNode node;
    node.storage_ = node_.storage_;
    node.position_ = require(key);
    return node.unkeyedContainer();
}

// ---- UnkeyedDecodingContainer

JSONNode UnkeyedDecodingContainer::at(std::size_t index) const {
    if (index >= count()) {
        auto path = node_.codingPath();
        path.push_back("Index " + std::to_string(index));
        throw DecodingError(DecodingError::Kind::valueNotFound, std::move(path),
                            "Unkeyed container is at end.");
    }
    JSONNode node;
    node.storage_ = node_.storage_;
    node.position_ = items_[index];
    return node;
}

void UnkeyedDecodingContainer::point(KeyedDecodingContainer& container, std::size_t index) const {
    auto& node = container.node_;
    if (!node.storage_.get()) node.storage_ = node_.storage_;
    node.position_ = items_[index];
    checkObject(node.storage_.get(), node.position_);
}

// ---- JSONDocument

JSONDocument JSONDocument::parse(std::string_view bytes) {
    JSONDocument document;
    document.root_.storage_ = parseStorage(bytes);
    document.root_.position_ = JSONStorage::kRoot;
    return document;
}

// ---- JSONSerialization

namespace {
Value toValue(const JSONStorage& storage, std::uint32_t at) {
    switch (storage.type(at)) {
        case 't':
            return Value(true);
        case 'f':
            return Value(false);
        case 'l': {
            auto value = storage.number<std::int64_t>(at);
            // An integer has no negative zero; a real keeps the sign.
            if (value == 0 && storage.special(at) == SpecialNumber::negativeZero) return Value(-0.0);
            return Value(value);
        }
        case 'u':
            return Value(static_cast<double>(storage.number<std::uint64_t>(at)));
        case 'd': {
            auto value = storage.number<double>(at);
            if (value == 0 && storage.special(at) == SpecialNumber::tinyNonZero)
                throw DecodingError(DecodingError::Kind::dataCorrupted, {}, kNotValidJSON);
            return Value(value);
        }
        case '"':
            return Value(storage.string(at));
        case '[': {
            Array array;
            for (auto item = at + 1; item < storage.end(at); item = storage.after(item))
                array.push_back(toValue(storage, item));
            return Value(std::move(array));
        }
        case '{': {
            Dictionary dictionary;
            for (auto key = at + 1; key < storage.end(at); key = storage.after(key + 1)) {
                auto value = toValue(storage, key + 1);
                dictionary.emplace(storage.string(key), std::move(value));  // the first of duplicates stays
            }
            return Value(std::move(dictionary));
        }
        default:
            return Value();
    }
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
            appendQuoted(out, base64Encoded(*value.asData()));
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
            auto entry = [&](const std::string& key, const Value& item) {
                if (!first) out += ',';
                first = false;
                newline(depth + 1);
                appendQuoted(out, key);
                out += pretty ? " : " : ":";
                write(out, item, pretty, depth + 1);
            };
            if (value.hasKeyOrder()) {
                for (const auto* e : value.entriesInOrder()) entry(e->first, e->second);
            } else {
                for (const auto& [key, item] : dictionary) entry(key, item);
            }
            if (!dictionary.empty()) newline(depth);
            out += '}';
            break;
        }
    }
}
}  // namespace

Value JSONSerialization::jsonObject(std::string_view bytes) {
    auto storage = parseStorage(bytes);
    return toValue(*storage.get(), JSONStorage::kRoot);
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
