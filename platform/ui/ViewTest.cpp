/*
 * Tests how views build into Node trees and how those trees are written out. It covers the text
 * and JSON dumps, localized text, environment values flowing into custom views, pre-order modifier
 * search and the way monospaced digits merge into fonts. Badge and Card are small custom views
 * whose bodies read a theme value from the environment; Card overrides that value for one child
 * only. Each case builds a view, then compares its dump or reads attributes found with findNodes
 * and findModifier.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "platform/ui/TimerText.h"
#include "platform/ui/View.h"

namespace {

using namespace UI;

const EnvironmentKey<std::string>& themeKey() {
    // A function-local static gives every caller the same key. Where no environment sets it, reads
    // give "plain".
    static const EnvironmentKey<std::string> key{"test.theme", "plain"};
    return key;
}

// A view of one's own that reads the environment.
struct Badge {
    std::string title;
    // A custom view is built through body, which receives the environment as it stands at that
    // place in the tree.
    View body(const EnvironmentValues& environment) const {
        return HStack(VerticalAlignment::center, 4,
                      {Image::systemName("star"), Text::verbatim(title + " " + environment[themeKey()])});
    }
};

struct Card {
    View body() const {
        // Only the inner badge gets "dark"; the outer one sees whatever its parent's environment
        // holds.
        return VStack(HorizontalAlignment::leading, std::nullopt,
                      {Badge{"outer"}, View(Badge{"inner"}).environment(themeKey(), std::string("dark"))});
    }
};

// The dump writes one node per line, indented two spaces per level, with its modifiers as dotted
// lines before its children. It fills in defaults the code never set (lineJoin miter, miterLimit
// 10, frame alignment center, trimTo 1). It also expands horizontal padding into leading and
// trailing, escapes quotes, and leaves the empty View out entirely.
TEST(ViewTest, TextDumpWritesEveryNodeModifierAndColour) {
    View tree = ZStack(Alignment::center,
                       {Circle()
                            .trim(0, 0.25)
                            .stroke(Color::cyan(), StrokeStyle{4, LineCap::round})
                            .rotationEffect(Angle::fromDegrees(-90)),
                        VStack(HorizontalAlignment::center, 6,
                               {Text::verbatim("Florida \"Keys\"")
                                    .font(Font::system(13, Font::Weight::semibold))
                                    .foregroundColor(Color::white_())
                                    .lineLimit(1)
                                    .minimumScaleFactor(0.7),
                                View(),  // empty: left out
                                Label(Text::verbatim("06:00–09:00"), "clock")
                                    .font(Font::system(12, Font::Weight::medium).withMonospacedDigit())
                                    .foregroundColor(Color::grey(0.55)),
                                Spacer(0),
                                Group({Circle().fill(Color::sRGB(0.039, 0.086, 0.157))})
                                    .opacity(0.6)
                                    .padding(EdgeSet::horizontal, 2)
                                    .frame(FlexibleFrame{.maxWidth = 84, .alignment = Alignment::trailing}),
                                Text(Foundation::LocalizedStringResource("Hello"))
                                    .font(Font::footnote())
                                    .foregroundColor(Color::secondary().withOpacity(0.6))})})
                    .frame(58, 58);
    EXPECT_EQ(
        dumpText(tree.build()),
        "ZStack(alignment: center)\n"
        "  .frame(width: 58, height: 58, alignment: center)\n"
        "  Circle(trimFrom: 0, trimTo: 0.25, stroke: cyan, lineWidth: 4, lineCap: round, lineJoin: miter, "
        "miterLimit: 10, dash: [], dashPhase: 0)\n"
        "    .rotationEffect(degrees: -90, anchor: center)\n"
        "  VStack(alignment: center, spacing: 6)\n"
        "    Text(verbatim: \"Florida \\\"Keys\\\"\")\n"
        "      .font(system(size: 13, weight: semibold, design: default, monospacedDigit: false))\n"
        "      .foregroundColor(white)\n"
        "      .lineLimit(1)\n"
        "      .minimumScaleFactor(0.7)\n"
        "    Label(systemImage: \"clock\")\n"
        "      .font(system(size: 12, weight: medium, design: default, monospacedDigit: true))\n"
        "      .foregroundColor(white(0.55, 1))\n"
        "      Text(verbatim: \"06:00–09:00\")\n"
        "    Spacer(minLength: 0)\n"
        "    Group\n"
        "      .opacity(0.6)\n"
        "      .padding(leading: 2, trailing: 2)\n"
        "      .frame(maxWidth: 84, alignment: trailing)\n"
        "      Circle(trimFrom: 0, trimTo: 1, fill: sRGB(0.039, 0.086, 0.157, 1))\n"
        "    Text(key: \"Hello\", arguments: [], text: \"Hello\")\n"
        "      .font(system(style: footnote, weight: default, design: default, monospacedDigit: false))\n"
        "      .foregroundColor(secondary(0.6))\n");
}

// The JSON form escapes the tab as \t and writes null for a font style that was never set. A
// modifier's content views appear as full nested nodes, each with its own empty modifiers and
// children.
TEST(ViewTest, JSONDumpHoldsTheSameContent) {
    Node node =
        Text::verbatim("a\tb")
            .font(Font::system(18, Font::Weight::black, Font::Design::rounded))
            .foregroundColor(Color::grey(0.78))
            .modifier(Modifier{"containerBackground", {{"style", Color::sRGB(0.5, 0.25, 1, 0.9)}}, {}},
                      {Circle().fill(Color::red_())})
            .build();
    EXPECT_EQ(dumpJSON(node),
              R"({
  "kind": "Text",
  "attributes": {"verbatim": "a\tb"},
  "modifiers": [
    {"name": "font", "attributes": {"value": {"size": 18, "style": null, "weight": "black", "design": "rounded", "monospacedDigit": false}}, "content": []},
    {"name": "foregroundColor", "attributes": {"value": {"white": 0.78, "opacity": 1}}, "content": []},
    {"name": "containerBackground", "attributes": {"style": {"space": "sRGB", "red": 0.5, "green": 0.25, "blue": 1, "opacity": 0.9}}, "content": [
      {
        "kind": "Circle",
        "attributes": {"trimFrom": 0, "trimTo": 1, "fill": {"name": "red", "opacity": 1}},
        "modifiers": [],
        "children": []
      }
    ]}
  ],
  "children": []
})");
}

TEST(ViewTest, LocalizedTextUsesTheStringTableAndFallsBackToTheKey) {
    // Bundle::main() is shared, so the table is cleared right after building to keep other tests
    // from seeing it; the text is resolved at build time. A key with a translation is formatted
    // from that translation (81 into "Wert %lld"), and one without falls back to formatting the
    // key itself.
    Foundation::Bundle::main().setLocalizedStrings({{"Score %lld", "Wert %lld"}});
    Node translated = Text(Foundation::LocalizedStringResource("Score %lld", {std::int64_t{81}})).build();
    Node untranslated =
        Text(Foundation::LocalizedStringResource("· %@", {std::string("06:00–09:00")})).build();
    Foundation::Bundle::main().setLocalizedStrings({});

    EXPECT_EQ(dumpText(translated), "Text(key: \"Score %lld\", arguments: [81], text: \"Wert 81\")\n");
    EXPECT_EQ(dumpText(untranslated),
              "Text(key: \"· %@\", arguments: [\"06:00–09:00\"], text: \"· 06:00–09:00\")\n");
}

TEST(ViewTest, EnvironmentFlowsDownAndModifiersLandOnTheBodyRoot) {
    EnvironmentValues root;
    root.set(themeKey(), std::string("light"));
    // The padding lands on the body's root VStack as its one modifier, with no node of its own
    // wrapping the custom view.
    Node card = View(Card{}).padding(3).build(root);

    ASSERT_EQ(card.kind, "VStack");
    EXPECT_EQ(card.modifiers.size(), 1u);
    auto texts = findNodes(card, "Text");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(std::get<std::string>(*texts[0]->attribute("verbatim")), "outer light");
    EXPECT_EQ(std::get<std::string>(*texts[1]->attribute("verbatim")), "inner dark");

    // Built with no environment, the key's default shows.
    Node unset = View(Badge{"x"}).build();
    EXPECT_EQ(std::get<std::string>(*findNodes(unset, "Text")[0]->attribute("verbatim")), "x plain");
}

// findModifier checks a node's own modifiers before its children, so the outer tag wins at the
// root. The empty View is dropped from the children, so index 1 is the text "b", which has no tag
// and gives nullptr. A modifier set on an empty view is dropped as well.
TEST(ViewTest, FindModifierSearchesInPreOrder) {
    auto tagged = [](const char* url) { return Modifier{"widgetURL", {{"url", std::string(url)}}, {}}; };
    Node node = View::node("Region", {{"name", Keyword{"leading"}}},
                           {Text::verbatim("a").modifier(tagged("first")), View(), Text::verbatim("b")})
                    .modifier(tagged("outer"))
                    .build();
    EXPECT_EQ(dumpText(node),
              "Region(name: leading)\n"
              "  .widgetURL(url: \"outer\")\n"
              "  Text(verbatim: \"a\")\n"
              "    .widgetURL(url: \"first\")\n"
              "  Text(verbatim: \"b\")\n");
    EXPECT_EQ(std::get<std::string>(*findModifier(node, "widgetURL")->attribute("url")), "outer");
    EXPECT_EQ(std::get<std::string>(*findModifier(node.children[0], "widgetURL")->attribute("url")), "first");
    EXPECT_EQ(findModifier(node.children[1], "widgetURL"), nullptr);
    EXPECT_EQ(dumpText(View().font(Font::footnote()).build()), "EmptyView\n");
}

// A monospacedDigit() set beneath a font is folded into that font, which gives the same result as
// withMonospacedDigit, and no modifier of its own remains.
TEST(ViewTest, MonospacedDigitsShowInTheFontSetOverThem) {
    const Font font = Font::system(20, Font::Weight::black);
    auto modifiers = [](const View& view) { return view.build().modifiers; };
    const Modifier digitsFont{"font", {{"", font.withMonospacedDigit()}}, {}};
    EXPECT_EQ(modifiers(Text::verbatim("1:00").modifier(monospacedDigit()).font(font)),
              std::vector<Modifier>{digitsFont});
    EXPECT_EQ(modifiers(Text::verbatim("1:00").font(font.withMonospacedDigit())),
              std::vector<Modifier>{digitsFont});
    // Only the first font takes them: a text's innermost font is the one it shows.
    EXPECT_EQ(modifiers(Text::verbatim("1:00").modifier(monospacedDigit()).font(font).font(Font::system(9))),
              (std::vector<Modifier>{digitsFont, {"font", {{"", Font::system(9)}}, {}}}));
}

}  // namespace
