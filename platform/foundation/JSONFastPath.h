#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/JSON.h"

namespace Foundation {

// A fast path for decoders of large or frequent documents. It reads the same parse as JSONDecoder (same
// parser, same limits) but builds no coding paths and allocates nothing per value, so it cannot explain a
// failure the way JSONDecoder does. Whenever its answer might differ from JSONDecoder's (text that is not
// JSON, a missing, null or mistyped value, a zero that may be "-0" or an underflow, an integer beyond 64
// bits) it throws JSONFastPathUnsure, and decodeWithFastPath decodes the bytes again with JSONDecoder for the
// exact result or error. A decode function written once against the container API (a generic lambda) serves
// both.
struct JSONFastPathUnsure {};

namespace detail {
// One parsed value, held opaquely so that this header does not pull in the parser's.
struct JSONElementRef {
    alignas(8) unsigned char bytes[16];
};
struct JSONWorkspace;
}  // namespace detail

class FastKeyedContainer;
class FastUnkeyedContainer;

class FastJSONNode {
  public:
    FastKeyedContainer keyedContainer() const;
    FastUnkeyedContainer unkeyedContainer() const;
    std::string decodeString() const;
    double decodeDouble() const;

  private:
    friend class FastJSONDocument;
    friend class FastKeyedContainer;
    friend class FastUnkeyedContainer;
    detail::JSONElementRef element_;
};

class FastKeyedContainer {
  public:
    std::string decodeString(std::string_view key) const;
    double decodeDouble(std::string_view key) const;
    std::optional<std::string> decodeStringIfPresent(std::string_view key) const;
    std::optional<double> decodeDoubleIfPresent(std::string_view key) const;
    FastKeyedContainer nestedContainer(std::string_view key) const;
    std::optional<FastKeyedContainer> nestedContainerIfPresent(std::string_view key) const;
    FastUnkeyedContainer nestedUnkeyedContainer(std::string_view key) const;

  private:
    friend class FastJSONNode;
    std::optional<FastJSONNode> child(std::string_view key) const;  // nullopt when missing or null
    FastJSONNode object_;
};

class FastUnkeyedContainer {
  public:
    std::size_t count() const { return items_->size(); }
    FastJSONNode at(std::size_t index) const;

  private:
    friend class FastJSONNode;
    std::shared_ptr<const std::vector<detail::JSONElementRef>> items_;
};

// A parsed document; the nodes are valid while it lives. Throws JSONFastPathUnsure for text that the parser
// refuses.
class FastJSONDocument {
  public:
    explicit FastJSONDocument(std::string_view bytes);
    ~FastJSONDocument();
    FastJSONDocument(const FastJSONDocument&) = delete;
    FastJSONDocument& operator=(const FastJSONDocument&) = delete;

    FastJSONNode root() const { return root_; }

  private:
    using Workspace = detail::JSONWorkspace;
    // The thread's parser and buffer, or a new pair when those are in use; given back when the document ends.
    class Lease {
      public:
        Lease();
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Workspace& workspace() const { return *workspace_; }

      private:
        Workspace* workspace_;
        bool own_;
    };

    Lease lease_;
    FastJSONNode root_;
};

// decode(container) with the fast path first; the top level must be an object, as for JSONDecoder::decode.
template <typename Decode>
auto decodeWithFastPath(std::string_view bytes, Decode&& decode) {
    try {
        FastJSONDocument document(bytes);
        return decode(document.root().keyedContainer());
    } catch (const JSONFastPathUnsure&) {
        // JSONDecoder gives the exact answer: the value the fast path could not vouch for, or the error.
    }
    auto document = JSONDocument::parse(bytes);
    return decode(document.root().keyedContainer());
}

}  // namespace Foundation
