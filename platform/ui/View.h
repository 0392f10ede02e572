#pragma once

#include <concepts>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/LocalizedString.h"
#include "platform/ui/Color.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Node.h"

namespace UI {

class View;

// A view of one's own: a value with a body made of other views, optionally reading its environment.
template <typename V>
concept BodyView = requires(const V& view) {
    { view.body() } -> std::convertible_to<View>;
};
template <typename V>
concept EnvironmentBodyView = requires(const V& view, const EnvironmentValues& environment) {
    { view.body(environment) } -> std::convertible_to<View>;
};

// A flexible frame: any bound left absent is not constrained.
struct FlexibleFrame {
    std::optional<double> minWidth{}, idealWidth{}, maxWidth{};
    std::optional<double> minHeight{}, idealHeight{}, maxHeight{};
    Alignment alignment = Alignment::center;
};

// A view: a value that builds a tree of Nodes for an environment. Modifiers return a new view; they apply in
// the order written and land on the node that the view builds (a view of one's own passes them to its body's
// root). A default-constructed view is empty: stacks and groups leave it out, which is how content is made
// conditional.
class View {
  public:
    View() = default;
    template <typename V>
    requires(BodyView<V> || EnvironmentBodyView<V>)
        View(V view)  // NOLINT: any view converts, as in the framework
        : builder_([view = std::move(view)](const EnvironmentValues& environment) {
              if constexpr (EnvironmentBodyView<V>) {
                  return View(view.body(environment)).build(environment);
              } else {
                  return View(view.body()).build(environment);
              }
          }) {}

    bool isEmpty() const { return !builder_; }
    Node build(const EnvironmentValues& environment = {}) const;

    View font(const Font& font) const;
    View foregroundColor(const Color& color) const;
    View opacity(double value) const;
    View lineLimit(std::optional<int> lines) const;
    View minimumScaleFactor(double factor) const;
    View multilineTextAlignment(HorizontalAlignment alignment) const;
    View padding(double length) const;  // every edge
    View padding(EdgeSet edges, double length) const;
    View frame(std::optional<double> width, std::optional<double> height,
               Alignment alignment = Alignment::center) const;
    View frame(const FlexibleFrame& frame) const;
    View rotationEffect(Angle angle) const;  // about the centre

    // Sets an environment value for this view's subtree; it draws nothing, so the dump does not show it.
    template <typename T>
    View environment(const EnvironmentKey<T>& key, T value) const {
        if (isEmpty()) return *this;
        View inner = *this;
        return View([inner, key, value](const EnvironmentValues& environment) {
            EnvironmentValues changed = environment;
            changed.set(key, value);
            return inner.build(changed);
        });
    }

    // Any other modifier, for the frameworks built on this one (a widget's URL, a container background, ...).
    View modifier(Modifier modifier, std::vector<View> content = {}) const;

    // Any other kind of node, for the same frameworks (a Dynamic Island region, ...): its children are built
    // in the same environment and empty ones are left out.
    static View node(std::string kind, Attributes attributes = {}, std::vector<View> children = {});

  protected:
    friend class Shape;
    using Builder = std::function<Node(const EnvironmentValues&)>;
    explicit View(Builder builder) : builder_(std::move(builder)) {}

    // A node of `kind` whose children are these views, each built in the same environment; empty ones left
    // out.
    static Builder container(std::string kind, Attributes attributes, std::vector<View> children);

  private:
    struct PendingModifier {
        Modifier modifier;
        std::vector<View> content;
    };
    View adding(Modifier modifier) const;

    Builder builder_;
    std::vector<PendingModifier> modifiers_;
};

// Text, verbatim or localizable. A localizable text is a key of the default string table with its arguments;
// it shows the key's translation, or the key's own text, with the arguments put in.
class Text : public View {
  public:
    explicit Text(Foundation::LocalizedStringResource resource);
    static Text verbatim(std::string text);

  private:
    explicit Text(Builder builder) : View(std::move(builder)) {}
};

// A system symbol.
class Image : public View {
  public:
    static Image systemName(std::string name);

  private:
    explicit Image(Builder builder) : View(std::move(builder)) {}
};

// A shape: drawn filled with the foreground style unless it is stroked or filled with a colour.
class Shape {
  public:
    Shape trim(double from, double to) const;
    View stroke(const Color& color, const StrokeStyle& style) const;
    View stroke(const Color& color, double lineWidth) const { return stroke(color, StrokeStyle{lineWidth}); }
    View fill(const Color& color) const;
    operator View() const;  // NOLINT: a shape is a view

  protected:
    Shape(std::string kind, Attributes attributes = {})
        : kind_(std::move(kind)), attributes_(std::move(attributes)) {}

  private:
    View drawn(Attributes paint) const;

    std::string kind_;
    Attributes attributes_;
    double trimFrom_ = 0;
    double trimTo_ = 1;
};

// A circle inscribed in the shorter side of the space it is given.
class Circle : public Shape {
  public:
    Circle() : Shape("Circle") {}
};

// Stacks: children side by side (horizontal), one above the other (vertical) or drawn over each other (depth,
// later ones on top). An absent spacing is the platform's default.
class VStack : public View {
  public:
    VStack(HorizontalAlignment alignment, std::optional<double> spacing, std::vector<View> children);
    VStack(std::vector<View> children)
        : VStack(HorizontalAlignment::center, std::nullopt, std::move(children)) {}
};

class HStack : public View {
  public:
    HStack(VerticalAlignment alignment, std::optional<double> spacing, std::vector<View> children);
    HStack(std::vector<View> children)
        : HStack(VerticalAlignment::center, std::nullopt, std::move(children)) {}
};

class ZStack : public View {
  public:
    ZStack(Alignment alignment, std::vector<View> children);
    ZStack(std::vector<View> children) : ZStack(Alignment::center, std::move(children)) {}
};

// Children with no layout of their own; modifiers on the group apply to all of them.
class Group : public View {
  public:
    Group(std::vector<View> children);
};

// Flexible space along its stack's axis; an absent minimum length is the platform's default.
class Spacer : public View {
  public:
    explicit Spacer(std::optional<double> minLength = std::nullopt);
};

// A title with a system symbol before it.
class Label : public View {
  public:
    Label(Text title, std::string systemImage);
};

}  // namespace UI
