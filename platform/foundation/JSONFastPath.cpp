/*
 * Decodes JSON on a per-thread simdjson parser and turns every case it cannot answer exactly like
 * JSONDecoder into a JSONFastPathUnsure throw. A FastJSONDocument takes a Lease on a workspace,
 * copies the bytes into its padded buffer, parses them, and stores the root as a 16-byte copy of a
 * simdjson element. Nodes and containers turn those bytes back into elements on each call. The
 * elements point into the leased parser, so every node is valid only while its document lives.
 */
#include "platform/foundation/JSONFastPath.h"

#include <simdjson.h>

#include <cstring>
#include <type_traits>

namespace Foundation {

namespace {

// The limits JSONDecoder parses with.
constexpr std::size_t kMaxDepth = 512;
// Buffers above this size are given back after the document instead of being kept for the next one.
constexpr std::size_t kKeptCapacity = 1 << 20;

// The memcpy round trip between element and JSONElementRef is sound only while these hold; a
// layout change in the parser stops the build instead of corrupting nodes.
static_assert(sizeof(simdjson::dom::element) == sizeof(detail::JSONElementRef));
static_assert(std::is_trivially_copyable_v<simdjson::dom::element>);

simdjson::dom::element toElement(const detail::JSONElementRef& ref) {
    simdjson::dom::element element;
    std::memcpy(static_cast<void*>(&element), ref.bytes, sizeof element);
    return element;
}

detail::JSONElementRef toRef(simdjson::dom::element element) {
    detail::JSONElementRef ref;
    std::memcpy(ref.bytes, static_cast<const void*>(&element), sizeof element);
    return ref;
}

// Every refusal goes through here, so decodeWithFastPath can catch one type and decode again with
// JSONDecoder.
[[noreturn]] void unsure() {
    throw JSONFastPathUnsure{};
}

}  // namespace

// A parser and a padded copy of the text, kept per thread so that small documents cost no allocation.
struct detail::JSONWorkspace {
    simdjson::dom::parser parser;
    std::vector<char> text;
    bool busy = false;
};

namespace {
// One per thread, so a lease needs no locking; busy marks it taken by a live document on this
// thread.
thread_local detail::JSONWorkspace threadWorkspace;
}  // namespace

// own_ is read before busy is set, so a document made while another lives on this thread (a nested
// decode) gets a fresh workspace instead of overwriting the first one's parse.
FastJSONDocument::Lease::Lease() : workspace_(&threadWorkspace), own_(threadWorkspace.busy) {
    if (own_) workspace_ = new Workspace();
    workspace_->busy = true;
}

// A borrowed workspace is freed for the next document but trimmed: a parse of several megabytes
// would otherwise keep its buffers for the thread's whole life.
FastJSONDocument::Lease::~Lease() {
    if (own_) {
        delete workspace_;
        return;
    }
    workspace_->busy = false;
    if (workspace_->parser.capacity() > kKeptCapacity) workspace_->parser = simdjson::dom::parser();
    // clear() would keep the capacity; swapping with an empty vector releases it.
    if (workspace_->text.capacity() > kKeptCapacity) std::vector<char>().swap(workspace_->text);
}

FastJSONDocument::FastJSONDocument(std::string_view bytes) {
    auto& workspace = lease_.workspace();
    // JSONDecoder skips a byte-order mark; documents that have one are rare enough to leave to it.
    if (bytes.starts_with("\xEF\xBB\xBF")) unsure();
    // The parser reads up to SIMDJSON_PADDING bytes past the text, so the copy is made that much
    // longer.
    workspace.text.resize(bytes.size() + simdjson::SIMDJSON_PADDING);
    // An empty view may have a null data pointer, which memcpy must not get; empty text then fails
    // the parse below.
    if (!bytes.empty()) std::memcpy(workspace.text.data(), bytes.data(), bytes.size());
    // A default parser has a different depth limit and no capacity, so the first document on a
    // thread allocates; later ones reuse it unless they are longer.
    if (workspace.parser.max_depth() != kMaxDepth || workspace.parser.capacity() < bytes.size()) {
        if (workspace.parser.allocate(std::max<std::size_t>(bytes.size(), 1), kMaxDepth)) unsure();
    }
    simdjson::dom::element root;
    // false tells the parser not to copy the text again, since it is already padded.
    if (workspace.parser.parse(workspace.text.data(), bytes.size(), false).get(root)) unsure();
    root_.element_ = toRef(root);
}

FastJSONDocument::~FastJSONDocument() = default;

FastKeyedContainer FastJSONNode::keyedContainer() const {
    if (!toElement(element_).is_object()) unsure();
    FastKeyedContainer container;
    container.object_ = *this;
    return container;
}

// The items are copied once into a shared vector so at() indexes directly and copies of the
// container share one list.
FastUnkeyedContainer FastJSONNode::unkeyedContainer() const {
    simdjson::dom::array array;
    if (toElement(element_).get_array().get(array)) unsure();
    auto items = std::make_shared<std::vector<detail::JSONElementRef>>();
    items->reserve(array.size());
    for (auto item : array) items->push_back(toRef(item));
    FastUnkeyedContainer container;
    container.items_ = std::move(items);
    return container;
}

std::string FastJSONNode::decodeString() const {
    std::string_view text;
    if (toElement(element_).get_string().get(text)) unsure();
    // The view points into the parser, so it is copied to outlive the document.
    return std::string(text);
}

// Only numbers pass; an unsigned 64-bit value such as 18446744073709551615 becomes the nearest
// double, as JSONDecoder gives.
double FastJSONNode::decodeDouble() const {
    auto element = toElement(element_);
    double value = 0;
    switch (element.type()) {
        case simdjson::dom::element_type::INT64:
            value = static_cast<double>(element.get_int64().value_unsafe());
            break;
        case simdjson::dom::element_type::UINT64:
            value = static_cast<double>(element.get_uint64().value_unsafe());
            break;
        case simdjson::dom::element_type::DOUBLE:
            value = element.get_double().value_unsafe();
            break;
        default:
            unsure();
    }
    // A zero may have been written "-0" or have underflowed from non-zero digits; only the text can tell.
    if (value == 0) unsure();
    return value;
}

// Missing and null both give nullopt; the required decoders then defer so JSONDecoder can tell
// keyNotFound from valueNotFound.
std::optional<FastJSONNode> FastKeyedContainer::child(std::string_view key) const {
    simdjson::dom::object object;
    if (toElement(object_.element_).get_object().get(object)) unsure();
    simdjson::dom::element value;
    // at_key finds the first of duplicate keys, as JSONDecoder does.
    if (object.at_key(key).get(value) || value.is_null()) return std::nullopt;
    FastJSONNode node;
    node.element_ = toRef(value);
    return node;
}

std::string FastKeyedContainer::decodeString(std::string_view key) const {
    auto node = child(key);
    if (!node) unsure();
    return node->decodeString();
}

double FastKeyedContainer::decodeDouble(std::string_view key) const {
    auto node = child(key);
    if (!node) unsure();
    return node->decodeDouble();
}

std::optional<std::string> FastKeyedContainer::decodeStringIfPresent(std::string_view key) const {
    auto node = child(key);
    if (!node) return std::nullopt;
    return node->decodeString();
}

std::optional<double> FastKeyedContainer::decodeDoubleIfPresent(std::string_view key) const {
    auto node = child(key);
    if (!node) return std::nullopt;
    return node->decodeDouble();
}

FastKeyedContainer FastKeyedContainer::nestedContainer(std::string_view key) const {
    auto node = child(key);
    if (!node) unsure();
    return node->keyedContainer();
}

std::optional<FastKeyedContainer> FastKeyedContainer::nestedContainerIfPresent(std::string_view key) const {
    auto node = child(key);
    if (!node) return std::nullopt;
    return node->keyedContainer();
}

FastUnkeyedContainer FastKeyedContainer::nestedUnkeyedContainer(std::string_view key) const {
    auto node = child(key);
    if (!node) unsure();
    return node->unkeyedContainer();
}

// An index past the end defers so JSONDecoder reports the error with its coding path.
FastJSONNode FastUnkeyedContainer::at(std::size_t index) const {
    if (index >= items_->size()) unsure();
    FastJSONNode node;
    node.element_ = (*items_)[index];
    return node;
}

}  // namespace Foundation
