#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

// One JSON value inside a parsed document; cheap to copy; valid while the document lives.
class JSONNode {
public:
    bool isNull() const;
    KeyedDecodingContainer keyedContainer() const;      // typeMismatch unless an object
    UnkeyedDecodingContainer unkeyedContainer() const;  // typeMismatch unless an array
    std::string decodeString() const;
    double decodeDouble() const;
    bool decodeBool() const;
    const std::vector<std::string>& codingPath() const { return path_; }

private:
    friend class JSONDocument;
    friend class KeyedDecodingContainer;
    friend class UnkeyedDecodingContainer;
    struct Impl;
    std::shared_ptr<const Impl> impl_;
    std::vector<std::string> path_;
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

    const std::vector<std::string>& codingPath() const { return node_.codingPath(); }

private:
    friend class JSONNode;
    std::optional<JSONNode> child(std::string_view key) const;
    JSONNode require(std::string_view key) const;
    JSONNode node_;
};

class UnkeyedDecodingContainer {
public:
    std::size_t count() const;
    JSONNode at(std::size_t index) const;

    // For T with `static T decode(const KeyedDecodingContainer&)`.
    template <typename T>
    std::vector<T> decodeAll() const {
        std::vector<T> out;
        out.reserve(count());
        for (std::size_t i = 0; i < count(); ++i) out.push_back(T::decode(at(i).keyedContainer()));
        return out;
    }

private:
    friend class JSONNode;
    JSONNode node_;
};

// A parsed document. parse() throws DecodingError(dataCorrupted) for text that is not valid JSON.
class JSONDocument {
public:
    static JSONDocument parse(std::string_view bytes);
    JSONNode root() const { return root_; }

private:
    JSONNode root_;
};

class JSONDecoder {
public:
    // For T with `static T decode(const KeyedDecodingContainer&)`: the top level must be an object.
    template <typename T>
    T decode(std::string_view bytes) const {
        auto document = JSONDocument::parse(bytes);
        return T::decode(document.root().keyedContainer());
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
