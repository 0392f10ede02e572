#pragma once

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
//  - 1e400 (infinite) and 1e-400 (underflow to zero from non-zero digits) are dataCorrupted;
//  - the first of duplicate keys wins; keys match exactly;
//  - a required key that is missing is keyNotFound, null is valueNotFound;
//  - decodeIfPresent: missing or null gives nullopt, another type still throws typeMismatch;
//  - -0 decodes as -0.0; integers beyond 64 bits read as doubles;
//  - strict grammar, one value with only whitespace after it, a leading UTF-8 BOM skipped, nesting up to 512
//    levels; anything else (and invalid UTF-8 anywhere in the text) is dataCorrupted.
// Every error is a DecodingError whose coding path names the key (and "Index N" for an array element).

class JSONDocument;

class KeyedDecodingContainer;
class UnkeyedDecodingContainer;

namespace detail {
class JSONStorage;

// The reference count of a parsed document.
struct JSONStorageCount {
    std::atomic<std::uint32_t> references{1};
};

// Shares a parsed document: nodes and containers hold one, so that they stay valid after their JSONDocument.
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
    friend class KeyedDecodingContainer;
    friend class UnkeyedDecodingContainer;
    detail::JSONStorageRef storage_;
    std::uint32_t position_ = 0;  // where the value starts in the parsed document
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
    std::uint32_t find(std::string_view key) const;     // 0 when missing
    std::uint32_t present(std::string_view key) const;  // 0 when missing or null
    std::uint32_t require(std::string_view key) const;
    KeyedDecodingContainer nested(std::uint32_t position) const;
    JSONNode node_;
};

class UnkeyedDecodingContainer {
  public:
    std::size_t count() const { return items_.size(); }
    JSONNode at(std::size_t index) const;

    // For T with `static T decode(const KeyedDecodingContainer&)`.
    template <typename T>
    std::vector<T> decodeAll() const {
        return decodeAll([](const KeyedDecodingContainer& element) { return T::decode(element); });
    }
    // Every element through a decode function; each must be an object, as for at(i).keyedContainer().
    template <typename Decode>
    auto decodeAll(Decode&& decodeElement) const {
        std::vector<std::decay_t<std::invoke_result_t<Decode&, const KeyedDecodingContainer&>>> out;
        out.reserve(count());
        KeyedDecodingContainer element;  // one container for all, pointed at each element in turn
        for (std::size_t i = 0; i < count(); ++i) {
            point(element, i);
            out.push_back(decodeElement(std::as_const(element)));
        }
        return out;
    }

  private:
    friend class JSONNode;
    void point(KeyedDecodingContainer& container, std::size_t index) const;
    JSONNode node_;
    std::vector<std::uint32_t> items_;  // where each element starts, found once
};

// A parsed document. parse() throws DecodingError(dataCorrupted) for text that is not valid JSON.
class JSONDocument {
  public:
    static JSONDocument parse(std::string_view bytes);
    JSONNode root() const& { return root_; }
    JSONNode root() && { return std::move(root_); }

  private:
    JSONNode root_;
};

class JSONDecoder {
  public:
    // For T with `static T decode(const KeyedDecodingContainer&)`: the top level must be an object.
    template <typename T>
    T decode(std::string_view bytes) const {
        return T::decode(JSONDocument::parse(bytes).root().keyedContainer());
    }
    // The same with a decode function, for records that have no decode of their own.
    template <typename Decode>
    auto decode(std::string_view bytes, Decode&& decodeRecord) const {
        return decodeRecord(JSONDocument::parse(bytes).root().keyedContainer());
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
