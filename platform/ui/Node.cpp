/*
 * Implements the lookups and the two dumps of the node tree. propertyText and propertyJSON turn
 * each Property alternative into text through a visitor. dumpText and dumpJSON walk a node's
 * attributes, then its modifiers with their content one level deeper, then its children, recursing
 * for every node. Numbers go through numberText; in JSON, non-finite doubles become quoted strings
 * because JSON has no literal for them. findModifier searches only nodes and their children, while
 * findNodes also descends into modifier content.
 */
#include "platform/ui/Node.h"

#include <cmath>

#include "platform/ui/NumberText.h"

namespace UI {

namespace {

// Linear scan that returns the first attribute with that name, or null; with duplicate names the
// later ones are never returned.
const Property* findAttribute(const Attributes& attributes, std::string_view name) {
    for (auto& a : attributes)
        if (a.name == name) return &a.value;
    return nullptr;
}

// Finite numbers stay bare; NaN and the infinities become the strings "nan", "infinity" and
// "-infinity", so the output stays valid JSON.
std::string numberJSON(double d) {
    return std::isfinite(d) ? numberText(d) : jsonString(numberText(d));
}

// Integers print in decimal and doubles follow the text or JSON rule; any other argument is read
// as a string and is always quoted.
std::string argumentText(const Foundation::LocalizedStringResource::Argument& argument, bool json) {
    if (auto i = std::get_if<std::int64_t>(&argument)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&argument)) return json ? numberJSON(*d) : numberText(*d);
    return jsonString(std::get<std::string>(argument));
}

// Each color kind has its own object shape; the final "null" is reached only for a kind value
// outside the three enumerators.
std::string colorJSON(const Color& c) {
    switch (c.kind) {
        case Color::Kind::rgb:
            return "{\"space\": \"sRGB\", \"red\": " + numberText(c.red) +
                   ", \"green\": " + numberText(c.green) + ", \"blue\": " + numberText(c.blue) +
                   ", \"opacity\": " + numberText(c.opacity) + "}";
        case Color::Kind::white:
            return "{\"white\": " + numberText(c.white) + ", \"opacity\": " + numberText(c.opacity) + "}";
        case Color::Kind::named:
            return "{\"name\": " + jsonString(c.name) + ", \"opacity\": " + numberText(c.opacity) + "}";
    }
    return "null";
}

// Each optional field prints null when it is absent; design always has a value and is written by
// its name.
std::string fontJSON(const Font& f) {
    return std::string("{\"size\": ") + (f.size ? numberText(*f.size) : "null") +
           ", \"style\": " + (f.textStyle ? jsonString(name(*f.textStyle)) : "null") +
           ", \"weight\": " + (f.weight ? jsonString(name(*f.weight)) : "null") +
           ", \"design\": " + jsonString(name(f.design)) +
           ", \"monospacedDigit\": " + (f.monospacedDigit ? "true" : "false") + "}";
}

// Writes "name: value" pairs separated by commas; an unnamed attribute prints its value alone, as
// in `.font(...)`.
void appendAttributesText(std::string& out, const Attributes& attributes) {
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        if (i) out += ", ";
        if (!attributes[i].name.empty()) out += attributes[i].name + ": ";
        out += propertyText(attributes[i].value);
    }
}

// Two spaces per level: for example, indent 3 gives six spaces.
std::string pad(int indent) {
    return std::string(static_cast<std::size_t>(indent) * 2, ' ');
}

// JSON objects need keys, so unnamed attributes are keyed "value"; the attributes keep their own
// order.
std::string attributesJSON(const Attributes& attributes) {
    std::string out = "{";
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        if (i) out += ", ";
        out += jsonString(attributes[i].name.empty() ? "value" : attributes[i].name) + ": " +
               propertyJSON(attributes[i].value);
    }
    return out + "}";
}

// An empty list prints inline as []. Otherwise each item gets its own line one level deeper, with
// a comma after every item except the last, and the closing bracket returns to `indent`. The
// callback receives the item's level, so nested objects indent relative to it.
template <typename T, typename F>
std::string listJSON(const std::vector<T>& items, int indent, F&& item) {
    if (items.empty()) return "[]";
    std::string out = "[\n";
    for (std::size_t i = 0; i < items.size(); ++i) {
        out += pad(indent + 1) + item(items[i], indent + 1);
        out += i + 1 < items.size() ? ",\n" : "\n";
    }
    return out + pad(indent) + "]";
}

// Pre-order: the node itself, then everything inside its modifiers' content, then its children.
void collect(const Node& node, std::string_view kind, std::vector<const Node*>& out) {
    if (node.kind == kind) out.push_back(&node);
    for (auto& m : node.modifiers)
        for (auto& c : m.content) collect(c, kind, out);
    for (auto& c : node.children) collect(c, kind, out);
}

}  // namespace

const Property* Modifier::attribute(std::string_view attributeName) const {
    return findAttribute(attributes, attributeName);
}

// Content equality recurses through Node's defaulted ==, so two modifiers match only if their
// whole content subtrees match.
bool Modifier::operator==(const Modifier& other) const {
    return name == other.name && attributes == other.attributes && content == other.content;
}

const Property* Node::attribute(std::string_view attributeName) const {
    return findAttribute(attributes, attributeName);
}

const Modifier* Node::modifier(std::string_view modifierName) const {
    for (auto& m : modifiers)
        if (m.name == modifierName) return &m;
    return nullptr;
}

// Checks the root's own modifiers before any child, depth first; unlike findNodes, it never looks
// inside modifier content.
const Modifier* findModifier(const Node& root, std::string_view modifierName) {
    if (auto m = root.modifier(modifierName)) return m;
    for (auto& child : root.children)
        if (auto m = findModifier(child, modifierName)) return m;
    return nullptr;
}

std::vector<const Node*> findNodes(const Node& root, std::string_view kind) {
    std::vector<const Node*> out;
    collect(root, kind, out);
    return out;
}

// In the text form, strings are quoted, keywords are bare, colors and fonts use their own
// description, and an empty value prints as nil.
std::string propertyText(const Property& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return "nil"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const { return numberText(d); }
        std::string operator()(const std::string& s) const { return jsonString(s); }
        std::string operator()(const Keyword& k) const { return k.name; }
        std::string operator()(const Color& c) const { return c.description(); }
        std::string operator()(const Font& f) const { return f.description(); }
        std::string operator()(const std::vector<double>& list) const {
            std::string out = "[";
            for (std::size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + numberText(list[i]);
            return out + "]";
        }
        std::string operator()(const TextArguments& list) const {
            std::string out = "[";
            for (std::size_t i = 0; i < list.size(); ++i)
                out += (i ? ", " : "") + argumentText(list[i], false);
            return out + "]";
        }
    };
    return std::visit(Visitor{}, value);
}

// In the JSON form, keywords become JSON strings and an empty value becomes null; colors and fonts
// become objects.
std::string propertyJSON(const Property& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const { return numberJSON(d); }
        std::string operator()(const std::string& s) const { return jsonString(s); }
        std::string operator()(const Keyword& k) const { return jsonString(k.name); }
        std::string operator()(const Color& c) const { return colorJSON(c); }
        std::string operator()(const Font& f) const { return fontJSON(f); }
        std::string operator()(const std::vector<double>& list) const {
            std::string out = "[";
            for (std::size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + numberJSON(list[i]);
            return out + "]";
        }
        std::string operator()(const TextArguments& list) const {
            std::string out = "[";
            for (std::size_t i = 0; i < list.size(); ++i)
                out += (i ? ", " : "") + argumentText(list[i], true);
            return out + "]";
        }
    };
    return std::visit(Visitor{}, value);
}

// Example: a VStack with a padding modifier and one Text child prints "VStack", then "
// .padding()" and "  Text", both one level down. Nodes inside a modifier's content sit two levels
// down, under the modifier's line. A node with no attributes gets no parentheses, but a modifier
// always does.
std::string dumpText(const Node& node, int indent) {
    std::string out = pad(indent) + node.kind;
    if (!node.attributes.empty()) {
        out += "(";
        appendAttributesText(out, node.attributes);
        out += ")";
    }
    out += "\n";
    for (auto& m : node.modifiers) {
        out += pad(indent + 1) + "." + m.name + "(";
        appendAttributesText(out, m.attributes);
        out += ")\n";
        for (auto& c : m.content) out += dumpText(c, indent + 2);
    }
    for (auto& c : node.children) out += dumpText(c, indent + 1);
    return out;
}

// All four keys are always written in a fixed order, even when empty, so equal trees give equal
// text. The opening brace gets no padding because the caller has already placed it after a key or
// a list indent.
std::string dumpJSON(const Node& node, int indent) {
    std::string out = "{\n";
    out += pad(indent + 1) + "\"kind\": " + jsonString(node.kind) + ",\n";
    out += pad(indent + 1) + "\"attributes\": " + attributesJSON(node.attributes) + ",\n";
    out +=
        pad(indent + 1) + "\"modifiers\": " +
        listJSON(node.modifiers, indent + 1,
                 [](const Modifier& m, int level) {
                     // The modifier object stays on one line up to its content list; that list
                     // opens one level below the modifier's own level.
                     std::string s = "{\"name\": " + jsonString(m.name) +
                                     ", \"attributes\": " + attributesJSON(m.attributes) + ", \"content\": ";
                     return s +
                            listJSON(m.content, level, [](const Node& n, int l) { return dumpJSON(n, l); }) +
                            "}";
                 }) +
        ",\n";
    out += pad(indent + 1) + "\"children\": " +
           listJSON(node.children, indent + 1, [](const Node& n, int level) { return dumpJSON(n, level); }) +
           "\n";
    return out + pad(indent) + "}";
}

}  // namespace UI
