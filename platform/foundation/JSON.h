#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace Foundation {

// Reading JSON the way the platform's JSONDecoder does with default options:
//  - any JSON number fits a number; a string or boolean there is typeMismatch (even "72");
//  - a number is converted only when it is read: 1e400 (infinite) and 1e-400 (underflow to zero from non-zero
//    digits) are dataCorrupted then, and pass where nothing reads them;
//  - the first of duplicate keys wins; keys match exactly;
//  - a required key that is missing is keyNotFound, null is valueNotFound;
//  - decodeIfPresent: missing or null gives nullopt, another type still throws typeMismatch;
//  - -0 decodes as -0.0; integers beyond 64 bits read as doubles;
//  - strict grammar, one value with only whitespace after it, a leading UTF-8 BOM skipped, at most 512 levels of
//    arrays and objects; anything else (and invalid UTF-8 anywhere in the text) is dataCorrupted.
// Every error is a DecodingError whose coding path names the key (and "Index N" for an array element).
// The text is checked once and then read where it lies: no tree of it is built, so reading costs no memory in
// proportion to the text beyond the text itself.

class JSONDocument;

class KeyedDecodingContainer;
class UnkeyedDecodingContainer;

namespace detail {
class BorrowedJSONDocument;
class JSONStorage;

// The reference count of a parsed document.
struct JSONStorageCount {
    std::atomic<std::uint32_t> references{1};
};

// Shares a checked document: nodes and containers hold one, so that they stay valid after their JSONDocument.
class JSONStorageRef {
  public:
    JSONStorageRef() = default;
    explicit JSONStorageRef(JSONStorage* adopted) noexcept;
    JSONStorageRef(const JSONStorageRef& other) noexcept : count_(other.count_) {
        if (count_) count_->references.fetch_add(1, std::memory_order_relaxed);
    }
    JSONStorageRef(JSONStorageRef&& other) noexcept : count_(std::exchange(other.count_, nullptr)) {}
    JSONStorageRef& operator=(JSONStorageRef other) noexcept {
        std::swap(count_, other.count_);
        return *this;
    }
    ~JSONStorageRef() {
        if (count_ && count_->references.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy();
    }
    JSONStorage* get() const noexcept;

  private:
    void destroy() noexcept;
    JSONStorageCount* count_ = nullptr;
};
}  // namespace detail

// One JSON value inside a parsed document; cheap to copy (no allocation); keeps its document alive.
class JSONNode {
  public:
    bool isNull() const;
    KeyedDecodingContainer keyedContainer() const&;  // typeMismatch unless an object
    KeyedDecodingContainer keyedContainer() &&;
    UnkeyedDecodingContainer unkeyedContainer() const;  // typeMismatch unless an array
    std::string decodeString() const;
    double decodeDouble() const;
    bool decodeBool() const;
    // Found again in the document when asked for: a node carries no path of its own.
    std::vector<std::string> codingPath() const;

  private:
    friend class JSONDocument;
    friend class detail::BorrowedJSONDocument;
    friend class KeyedDecodingContainer;
    friend class UnkeyedDecodingContainer;
    detail::JSONStorageRef storage_;
    std::size_t position_ = 0;  // where the value starts in the document's text
};

class KeyedDecodingContainer {
  public:
    bool contains(std::string_view key) const;
    bool decodeNil(std::string_view key) const;  // true when missing or null

    std::string decodeString(std::string_view key) const;
    double decodeDouble(std::string_view key) const;
    bool decodeBool(std::string_view key) const;
    std::optional<std::string> decodeStringIfPresent(std::string_view key) const;
    std::optional<double> decodeDoubleIfPresent(std::string_view key) const;
    std::optional<bool> decodeBoolIfPresent(std::string_view key) const;

    KeyedDecodingContainer nestedContainer(std::string_view key) const;
    std::optional<KeyedDecodingContainer> nestedContainerIfPresent(std::string_view key) const;
    UnkeyedDecodingContainer nestedUnkeyedContainer(std::string_view key) const;

    // For T with `static T decode(const KeyedDecodingContainer&)`.
    template <typename T>
    T decode(std::string_view key) const {
        return T::decode(nestedContainer(key));
    }
    template <typename T>
    std::optional<T> decodeIfPresent(std::string_view key) const {
        auto nested = nestedContainerIfPresent(key);
        if (!nested) return std::nullopt;
        return T::decode(*nested);
    }

    std::vector<std::string> codingPath() const { return node_.codingPath(); }

  private:
    friend class JSONNode;
    friend class UnkeyedDecodingContainer;
    // A record reads several keys of one object: its first members are found once, when the container is made,
    // up to the first whose value is an array or object (skipping that could mean walking most of the text).
    struct Member {
        std::size_t key;        // the key's opening quote
        std::size_t keyLength;  // the key's text between its quotes, escapes unresolved
        std::size_t value;      // where the value starts
        bool keyEscaped;
    };
    static constexpr std::size_t kIndexedMembers = 8;
    void point(JSONNode node);  // an object's node
    std::size_t find(std::string_view key) const;     // 0 when missing
    std::size_t present(std::string_view key) const;  // 0 when missing or null
    std::size_t require(std::string_view key) const;
    KeyedDecodingContainer nested(std::size_t position) const;
    JSONNode node_;
    std::array<Member, kIndexedMembers> members_{};
    std::size_t indexed_ = 0;
    std::size_t unindexed_ = 0;  // the value of the last indexed member when more may follow it, else 0
    std::size_t end_ = 0;        // after the closing brace, when every member is indexed
};

class UnkeyedDecodingContainer {
  public:
    std::size_t count() const;             // counted by walking the array
    JSONNode at(std::size_t index) const;  // found by walking the array from its start

    // For T with `static T decode(const KeyedDecodingContainer&)`.
    template <typename T>
    std::vector<T> decodeAll() const {
        return decodeAll([](const KeyedDecodingContainer& element) { return T::decode(element); });
    }
    // Every element through a decode function; each must be an object, as for at(i).keyedContainer().
    template <typename Decode>
    auto decodeAll(Decode&& decodeElement) const {
        std::vector<std::decay_t<std::invoke_result_t<Decode&, const KeyedDecodingContainer&>>> out;
        forEach([&](const KeyedDecodingContainer& element) { out.push_back(decodeElement(element)); });
        return out;
    }
    // Every element in turn, each as an object, for a caller that keeps only what it needs of them.
    template <typename Visit>
    void forEach(Visit&& visit) const {
        KeyedDecodingContainer element;  // one container for all, pointed at each element in turn
        for (auto position = first(); position != 0; position = next(element)) {
            point(element, position);
            visit(std::as_const(element));
        }
    }

  private:
    friend class JSONNode;
    std::size_t first() const;                      // 0 when empty
    std::size_t next(std::size_t position) const;  // 0 after the last
    std::size_t next(const KeyedDecodingContainer& element) const;
    void point(KeyedDecodingContainer& container, std::size_t position) const;
    JSONNode node_;
};

// A checked document that keeps its own copy of the text. parse() throws DecodingError(dataCorrupted) for text
// that is not valid JSON.
class JSONDocument {
  public:
    static JSONDocument parse(std::string_view bytes);
    JSONNode root() const& { return root_; }
    JSONNode root() && { return std::move(root_); }

  private:
    JSONNode root_;
};

namespace detail {
// A checked document that reads the caller's bytes in place for the length of one decode. A container that
// outlives it (kept by a decode function) gets a copy of the text when it ends.
class BorrowedJSONDocument {
  public:
    explicit BorrowedJSONDocument(std::string_view bytes);
    BorrowedJSONDocument(const BorrowedJSONDocument&) = delete;
    BorrowedJSONDocument& operator=(const BorrowedJSONDocument&) = delete;
    ~BorrowedJSONDocument();
    KeyedDecodingContainer rootObject() const;  // typeMismatch unless the top level is an object

  private:
    JSONStorageRef storage_;
};
}  // namespace detail

class JSONDecoder {
  public:
    // For T with `static T decode(const KeyedDecodingContainer&)`: the top level must be an object.
    template <typename T>
    T decode(std::string_view bytes) const {
        detail::BorrowedJSONDocument document(bytes);
        return T::decode(document.rootObject());
    }
    // The same with a decode function, for records that have no decode of their own.
    template <typename Decode>
    auto decode(std::string_view bytes, Decode&& decodeRecord) const {
        detail::BorrowedJSONDocument document(bytes);
        return decodeRecord(document.rootObject());
    }
};

// JSONSerialization: JSON text <-> Value. Numbers without fraction or exponent that fit become integers
// (but -0 a real -0.0), others reals; objects become dictionaries, the first of duplicate keys kept.
// Throws DecodingError(dataCorrupted) for text that is not JSON.
class JSONSerialization {
  public:
    static Value jsonObject(std::string_view bytes);
    // Compact, or pretty with a two-space indent and " : " after keys; keys in the dictionary's order
    // (sorted). Data is written as standard Base64 text, dates as epoch seconds. Reals are written in their
    // shortest round-trip form (25.0 as 25); a non-finite real is written as null. Non-ASCII stays UTF-8.
    static std::string data(const Value& value, bool prettyPrinted = false);
};

// A JSON string literal with the escapes JSON needs (for writers that build JSON by hand).
std::string jsonQuoted(std::string_view text);

}  // namespace Foundation
