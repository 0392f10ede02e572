#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/foundation/LocalizedString.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"

namespace UI {

// A word of a closed set (an alignment, a weight, a placement): written bare in the text dump.
struct Keyword {
    std::string name;
    bool operator==(const Keyword&) const = default;
};

using TextArguments = std::vector<Foundation::LocalizedStringResource::Argument>;

// A value of a node or a modifier. std::monostate is "none" (nil).
using Property = std::variant<std::monostate, bool, std::int64_t, double, std::string, Keyword, Color, Font,
                              std::vector<double>, TextArguments>;

// A named value; an empty name is the modifier's one unnamed value (`.font(...)`).
struct Attribute {
    std::string name;
    Property value;
    bool operator==(const Attribute&) const = default;
};
using Attributes = std::vector<Attribute>;

struct Node;

// One modifier applied to a node, in the order of application. Modifiers that hold views (a background, a
// sheet) keep them as content.
struct Modifier {
    std::string name;
    Attributes attributes;
    std::vector<Node> content;

    const Property* attribute(std::string_view attributeName) const;
    bool operator==(const Modifier&) const;
};

// One drawn element of a built view tree: what a person would see, as a value.
struct Node {
    std::string kind;  // "Text", "Image", "Circle", "VStack", ...
    Attributes attributes;
    std::vector<Modifier> modifiers;
    std::vector<Node> children;

    const Property* attribute(std::string_view attributeName) const;
    const Modifier* modifier(std::string_view modifierName) const;  // the first of that name on this node

    bool operator==(const Node&) const = default;
};

// The first modifier of that name in the tree, in pre-order (a node's own modifiers, then its children's).
const Modifier* findModifier(const Node& root, std::string_view modifierName);
// Every node of that kind, in pre-order (modifier content included).
std::vector<const Node*> findNodes(const Node& root, std::string_view kind);

// An indented text dump: the node, then its modifiers (".name(...)"), then its children, two spaces per
// level. Every attribute is written; the same tree always gives the same text.
std::string dumpText(const Node& node, int indent = 0);
// A JSON dump with the same content: {"kind", "attributes", "modifiers": [{"name", "attributes", "content"}],
// "children"}, keys in that order, attributes in their own order; unnamed values under "value".
// Pretty-printed with two spaces, starting at `indent` levels.
std::string dumpJSON(const Node& node, int indent = 0);

std::string propertyText(const Property& value);
std::string propertyJSON(const Property& value);

}  // namespace UI
