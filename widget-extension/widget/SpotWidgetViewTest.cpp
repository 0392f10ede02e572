/*
 * Tests the spot widget view by building its node tree in a chosen family. It compares golden text
 * dumps for each layout, checks that families without a layout of their own fall back to the small
 * one, and checks the single tap target and navy background on every family. A last test checks
 * that the score puck's ring and number share the colour of the unrounded score and scale with the
 * puck's size.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ui/GoldenTestSupport.h"
#include "platform/widgetkit/Widget.h"
#include "widget-extension/score-rules/ScoreRules.h"
#include "widget-extension/widget/SpotForecastProvider.h"
#include "widget-extension/widget/SpotWidgetView.h"
#include "widget-extension/widget/score-puck/ScorePuck.h"

namespace {

using WidgetKit::WidgetFamily;

// Every family the view may be drawn in, including the three that fall back to the small layout.
constexpr WidgetFamily kAllFamilies[] = {
    WidgetFamily::systemSmall,      WidgetFamily::systemMedium,      WidgetFamily::systemLarge,
    WidgetFamily::systemExtraLarge, WidgetFamily::accessoryCircular, WidgetFamily::accessoryRectangular,
    WidgetFamily::accessoryInline,
};

Foundation::URL url(const char* text) {
    // Only fixed link texts are passed here.
    return *Foundation::URL::parse(text);
}

// An entry with nothing but a date and the bare app link, as the widget is before a spot is
// chosen.
SpotTimelineEntry noSpotEntry() {
    return {Foundation::Date{1'750'000'000},
            std::nullopt,
            std::nullopt,
            std::nullopt,
            std::nullopt,
            url("brookwise://")};
}

// A spot with a name and a country but no score yet, showing "Updating…" as its subtitle.
SpotTimelineEntry warmingEntry() {
    return {Foundation::Date{1'750'000'000},   "Florida Keys", "US", std::nullopt, "Updating…",
            url("brookwise://zone/24.7/-81.1")};
}

// A name too long for one line, so the goldens record how each layout shrinks and cuts it.
SpotTimelineEntry longNameEntry() {
    return {Foundation::Date{1'750'000'000},
            "Marquesas Keys Backcountry Flats and Channels",
            std::nullopt,
            std::nullopt,
            std::nullopt,
            url("brookwise://zone/24.57/-82.12")};
}

// Sets only the family in a fresh environment, as the host does, then builds the view's node tree.
UI::Node draw(const SpotTimelineEntry& entry, WidgetFamily family) {
    UI::EnvironmentValues environment;
    environment.set(WidgetKit::widgetFamily(), family);
    return UI::View(SpotWidgetView{entry}).build(environment);
}

// Golden files sit in a "golden" directory beside this source file, found through __FILE__.
void expectGolden(const std::string& name, const std::string& actual) {
    golden_test::expectGolden(std::filesystem::path(__FILE__).parent_path() / "golden", name, actual);
}

// Dumps are compared as text, so any change in layout, font, colour or modifier shows up as a
// golden difference.
TEST(SpotWidgetViewTest, LayoutsMatchTheirGoldenDumps) {
    struct Case {
        const char* name;
        SpotTimelineEntry entry;
        WidgetFamily family;
    } cases[] = {
        {"no-spot-small", noSpotEntry(), WidgetFamily::systemSmall},
        {"no-spot-medium", noSpotEntry(), WidgetFamily::systemMedium},
        {"no-spot-circular", noSpotEntry(), WidgetFamily::accessoryCircular},
        {"no-spot-rectangular", noSpotEntry(), WidgetFamily::accessoryRectangular},
        {"warming-small", warmingEntry(), WidgetFamily::systemSmall},
        {"warming-rectangular", warmingEntry(), WidgetFamily::accessoryRectangular},
        {"sample-small", placeholderEntry(), WidgetFamily::systemSmall},
        {"sample-medium", placeholderEntry(), WidgetFamily::systemMedium},
        {"sample-circular", placeholderEntry(), WidgetFamily::accessoryCircular},
        {"sample-rectangular", placeholderEntry(), WidgetFamily::accessoryRectangular},
        {"long-name-small", longNameEntry(), WidgetFamily::systemSmall},
        {"long-name-medium", longNameEntry(), WidgetFamily::systemMedium},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectGolden(c.name, UI::dumpText(draw(c.entry, c.family)));
    }
}

// Whole node trees are compared, so each fallback family must match the small layout exactly, both
// with no spot and with the placeholder.
TEST(SpotWidgetViewTest, FamiliesWithoutALayoutOfTheirOwnGetTheSmallOne) {
    for (const auto& entry : {noSpotEntry(), placeholderEntry()}) {
        UI::Node small = draw(entry, WidgetFamily::systemSmall);
        for (auto family :
             {WidgetFamily::systemLarge, WidgetFamily::systemExtraLarge, WidgetFamily::accessoryInline})
            EXPECT_EQ(draw(entry, family), small) << WidgetKit::familyName(family);
    }
}

TEST(SpotWidgetViewTest, EveryFamilyIsOneTapTargetOnTheNavyBackground) {
    for (const auto& entry : {noSpotEntry(), warmingEntry()}) {
        for (auto family : kAllFamilies) {
            SCOPED_TRACE(WidgetKit::familyName(family));
            UI::Node node = draw(entry, family);
            EXPECT_EQ(node.kind, "Group");
            // Exactly two modifiers, in this order: the link first, then the background.
            ASSERT_EQ(node.modifiers.size(), 2u);
            EXPECT_EQ(node.modifiers[0], WidgetKit::widgetURL(entry.deepLink));
            EXPECT_EQ(node.modifiers[1], WidgetKit::containerBackground(
                                             brandNavy(), WidgetKit::ContainerBackgroundPlacement::widget));
            EXPECT_EQ(WidgetKit::widgetURLOf(node), entry.deepLink.absoluteString());
            // No other link inside: the whole widget opens the entry's link.
            EXPECT_EQ(UI::findModifier(node.children.at(0), WidgetKit::widgetURLModifierName), nullptr);
        }
    }
}

TEST(ScorePuckTest, RingAndNumberShareTheColourOfTheUnroundedScore) {
    struct Case {
        std::optional<double> score;
        const char* text;
        UI::Color color;
    } cases[] = {
        {89.5, "90", UI::Color::sRGB(0.976, 0.451, 0.086)},  // written 90, coloured below 90
        {29.5, "30", UI::Color::grey(0.78)},                 // written 30, coloured below 30
        {100, "100", UI::Color::sRGB(0.937, 0.267, 0.267)},
        {std::nullopt, "—", UI::Color::grey(0.55)},
    };
    for (auto& c : cases) {
        // Two sizes show that the number's font is 0.38 of the size and the frame follows the
        // size, while the ring's line width stays the one passed.
        for (double size : {58.0, 46.0}) {
            UI::Node puck = UI::View(ScorePuck{c.score, size, 4}).build();
            SCOPED_TRACE(UI::dumpText(puck));
            ASSERT_EQ(puck.children.size(), 2u);
            const UI::Node& ring = puck.children[0];
            const UI::Node& number = puck.children[1];
            EXPECT_EQ(scoreColor(c.score), c.color);
            EXPECT_EQ(std::get<UI::Color>(*ring.attribute("stroke")), c.color);
            EXPECT_EQ(std::get<double>(*ring.attribute("lineWidth")), 4);
            EXPECT_EQ(std::get<std::string>(*number.attribute("verbatim")), c.text);
            EXPECT_EQ(std::get<UI::Color>(*number.modifier("foregroundColor")->attribute("")), c.color);
            EXPECT_EQ(*std::get<UI::Font>(*number.modifier("font")->attribute("")).size, 0.38 * size);
            EXPECT_EQ(
                *puck.modifier("frame"),
                (UI::Modifier{
                    "frame", {{"width", size}, {"height", size}, {"alignment", UI::Keyword{"center"}}}, {}}));
        }
    }
}

}  // namespace
