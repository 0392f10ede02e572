/*
 * Builds views into Node trees and gives them their modifiers. A View pairs a builder function
 * with a list of pending modifiers: build runs the builder for the environment, then appends each
 * modifier to the node it returned, building any content views of the modifier in the same
 * environment, so modifiers land on the root node in the order they were written. Each modifier
 * method copies the view and appends one entry; containers, texts, images and shapes supply the
 * builders, and container builders leave empty children out.
 */
#include "platform/ui/View.h"

#include <algorithm>

namespace UI {

namespace {
Keyword keyword(const char* name) {
    return Keyword{name};
}

// An absent value becomes monostate, so the attribute is still there, with no value.
Property optionalNumber(std::optional<double> value) {
    if (value) return *value;
    return std::monostate{};
}
}  // namespace

// Runs on every build: each modifier is copied so that repeated builds do not pile built content
// onto the stored one.
Node View::build(const EnvironmentValues& environment) const {
    if (!builder_) return Node{"EmptyView", {}, {}, {}};
    Node node = builder_(environment);
    for (auto& pending : modifiers_) {
        Modifier m = pending.modifier;
        for (auto& view : pending.content)
            if (!view.isEmpty()) m.content.push_back(view.build(environment));
        node.modifiers.push_back(std::move(m));
    }
    return node;
}

// The named modifiers below go through here and so through modifier(), with no content views.
View View::adding(Modifier modifier) const {
    return this->modifier(std::move(modifier));
}

View View::modifier(Modifier modifier, std::vector<View> content) const {
    // An empty view stays empty, so a modifier never turns it into something a stack would show.
    if (isEmpty()) return *this;
    View out = *this;
    out.modifiers_.push_back({std::move(modifier), std::move(content)});
    return out;
}

View View::font(const Font& font) const {
    // Text.monospacedDigit() changes whatever font the text ends up with: the first font set over it takes
    // the fixed-width digits, so that a dump shows them in the font, as for a font made with them.
    auto named = [this](std::string_view name) {
        return std::find_if(modifiers_.begin(), modifiers_.end(),
                            [name](const PendingModifier& pending) { return pending.modifier.name == name; });
    };
    // Example: text.monospacedDigit().font(f) holds only monospacedDigit, which is removed and
    // replaced by font(f.withMonospacedDigit()); if a font is already there, the new font is just
    // appended and monospacedDigit stays.
    auto digits = named("monospacedDigit");
    if (digits == modifiers_.end() || named("font") != modifiers_.end())
        return adding({"font", {{"", font}}, {}});
    View out = *this;
    // digits points into this view's list, so its offset is carried over to the copy's list.
    out.modifiers_.erase(out.modifiers_.begin() + (digits - modifiers_.begin()));
    return out.adding({"font", {{"", font.withMonospacedDigit()}}, {}});
}
View View::foregroundColor(const Color& color) const {
    return adding({"foregroundColor", {{"", color}}, {}});
}
View View::opacity(double value) const {
    return adding({"opacity", {{"", value}}, {}});
}
View View::minimumScaleFactor(double factor) const {
    return adding({"minimumScaleFactor", {{"", factor}}, {}});
}

View View::lineLimit(std::optional<int> lines) const {
    // An absent limit is stored as monostate; a count is widened to a 64-bit integer.
    Property value = std::monostate{};
    if (lines) value = static_cast<std::int64_t>(*lines);
    return adding({"lineLimit", {{"", value}}, {}});
}

View View::multilineTextAlignment(HorizontalAlignment alignment) const {
    return adding({"multilineTextAlignment", {{"", keyword(name(alignment))}}, {}});
}

View View::padding(double length) const {
    return padding(EdgeSet::all, length);
}

View View::padding(EdgeSet edges, double length) const {
    Attributes attributes;
    // Edges come out in the fixed order top, leading, bottom, trailing, whatever the set holds; an
    // empty set gives padding with no attributes.
    for (auto [edge, edgeName] :
         {std::pair{EdgeSet::top, "top"}, std::pair{EdgeSet::leading, "leading"},
          std::pair{EdgeSet::bottom, "bottom"}, std::pair{EdgeSet::trailing, "trailing"}})
        if (contains(edges, edge)) attributes.push_back({edgeName, length});
    return adding({"padding", std::move(attributes), {}});
}

View View::frame(std::optional<double> width, std::optional<double> height, Alignment alignment) const {
    // Absent sizes stay as monostate entries here, whereas the flexible frame below leaves absent
    // bounds out.
    return adding({"frame",
                   {{"width", optionalNumber(width)},
                    {"height", optionalNumber(height)},
                    {"alignment", keyword(name(alignment))}},
                   {}});
}

View View::frame(const FlexibleFrame& f) const {
    Attributes attributes;
    for (auto [bound, boundName] :
         {std::pair{f.minWidth, "minWidth"}, std::pair{f.idealWidth, "idealWidth"},
          std::pair{f.maxWidth, "maxWidth"}, std::pair{f.minHeight, "minHeight"},
          std::pair{f.idealHeight, "idealHeight"}, std::pair{f.maxHeight, "maxHeight"}})
        if (bound) attributes.push_back({boundName, *bound});
    // Alignment always comes last, after whichever bounds are present.
    attributes.push_back({"alignment", keyword(name(f.alignment))});
    return adding({"frame", std::move(attributes), {}});
}

View View::rotationEffect(Angle angle) const {
    return adding({"rotationEffect", {{"degrees", angle.degrees}, {"anchor", keyword("center")}}, {}});
}

View View::node(std::string kind, Attributes attributes, std::vector<View> children) {
    return View(container(std::move(kind), std::move(attributes), std::move(children)));
}

// Kind, attributes and children are captured by value, so each build makes fresh child nodes for
// the environment it is given.
View::Builder View::container(std::string kind, Attributes attributes, std::vector<View> children) {
    return [kind = std::move(kind), attributes = std::move(attributes),
            children = std::move(children)](const EnvironmentValues& environment) {
        Node node{kind, attributes, {}, {}};
        for (auto& child : children)
            if (!child.isEmpty()) node.children.push_back(child.build(environment));
        return node;
    };
}

Text::Text(Foundation::LocalizedStringResource resource)
    : View([resource = std::move(resource)](const EnvironmentValues&) {
          // Looked up when drawn, so the text follows the string table of the running deliverable.
          return Node{
              "Text",
              {{"key", resource.key()}, {"arguments", resource.arguments()}, {"text", resource.resolved()}},
              {},
              {}};
      }) {}

Text Text::verbatim(std::string text) {
    // A verbatim text records only its string, with no key or lookup.
    return Text(Builder([text = std::move(text)](const EnvironmentValues&) {
        return Node{"Text", {{"verbatim", text}}, {}, {}};
    }));
}

Image Image::systemName(std::string name) {
    return Image(Builder([name = std::move(name)](const EnvironmentValues&) {
        return Node{"Image", {{"systemName", name}}, {}, {}};
    }));
}

// Returns a copy; the bounds are stored as given and only show up once the shape is drawn.
Shape Shape::trim(double from, double to) const {
    Shape out = *this;
    out.trimFrom_ = from;
    out.trimTo_ = to;
    return out;
}

View Shape::drawn(Attributes paint) const {
    // Attribute order: the shape's own, then trimFrom and trimTo (0 and 1 unless trimmed), then
    // the paint, so every drawn shape shows its trim.
    Attributes attributes = attributes_;
    attributes.push_back({"trimFrom", trimFrom_});
    attributes.push_back({"trimTo", trimTo_});
    for (auto& a : paint) attributes.push_back(std::move(a));
    return View(View::container(kind_, std::move(attributes), {}));
}

View Shape::stroke(const Color& color, const StrokeStyle& style) const {
    return drawn({{"stroke", color},
                  {"lineWidth", style.lineWidth},
                  {"lineCap", Keyword{name(style.lineCap)}},
                  {"lineJoin", Keyword{name(style.lineJoin)}},
                  {"miterLimit", style.miterLimit},
                  {"dash", style.dash},
                  {"dashPhase", style.dashPhase}});
}

View Shape::fill(const Color& color) const {
    return drawn({{"fill", color}});
}

Shape::operator View() const {
    // Used when a shape is placed as a view without stroke or fill.
    return drawn({{"fill", Keyword{"foreground"}}});
}

VStack::VStack(HorizontalAlignment alignment, std::optional<double> spacing, std::vector<View> children)
    : View(container("VStack",
                     {{"alignment", Keyword{name(alignment)}}, {"spacing", optionalNumber(spacing)}},
                     std::move(children))) {}

HStack::HStack(VerticalAlignment alignment, std::optional<double> spacing, std::vector<View> children)
    : View(container("HStack",
                     {{"alignment", Keyword{name(alignment)}}, {"spacing", optionalNumber(spacing)}},
                     std::move(children))) {}

ZStack::ZStack(Alignment alignment, std::vector<View> children)
    : View(container("ZStack", {{"alignment", Keyword{name(alignment)}}}, std::move(children))) {}

Group::Group(std::vector<View> children) : View(container("Group", {}, std::move(children))) {}

Spacer::Spacer(std::optional<double> minLength)
    : View(container("Spacer", {{"minLength", optionalNumber(minLength)}}, {})) {}

// The title becomes the only child; the symbol's name is an attribute.
Label::Label(Text title, std::string systemImage)
    : View(container("Label", {{"systemImage", std::move(systemImage)}}, {std::move(title)})) {}

}  // namespace UI
