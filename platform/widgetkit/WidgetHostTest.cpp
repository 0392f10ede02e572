/*
 * Drives WidgetHost end to end over a sample bundle of three entries: PondWidget, whose pond
 * entity is looked up again through PondQuery; BareWidget, with no name, description or families;
 * and the PondVisitAttributes live activity. For each call the fixture builds the configurations
 * from PondBundle, runs the host on string streams, and returns the status and both streams. A
 * manual clock fixed at 1'750'000'000 seconds is installed for each test, so dates and delays are
 * exact. Several tests compare whole outputs, so a change to the host's text or JSON format must
 * be mirrored here.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "platform/foundation/Date.h"
#include "platform/ui/TimerText.h"
#include "platform/ui/View.h"
#include "platform/widgetkit/ActivityConfiguration.h"
#include "platform/widgetkit/AppIntentConfiguration.h"
#include "platform/widgetkit/WidgetBundle.h"
#include "platform/widgetkit/WidgetHost.h"

namespace {

struct PondQuery;

// DefaultQuery names PondQuery as the query the host uses to look stored ids up again.
struct PondEntity {
    using DefaultQuery = PondQuery;
    std::string id;
    std::string name;
    static AppIntents::TypeDisplayRepresentation typeDisplayRepresentation() { return {"Pond"}; }
    AppIntents::DisplayRepresentation displayRepresentation() const {
        return {name, std::nullopt, std::nullopt};
    }
    static PondQuery defaultQuery();
};

struct PondQuery {
    // Only "mill" is found. "broken" throws, so the query itself fails, and any other id such as
    // "gone" is skipped and yields no entity.
    std::vector<PondEntity> entities(const std::vector<std::string>& ids) const {
        std::vector<PondEntity> out;
        for (auto& id : ids) {
            if (id == "broken") throw std::runtime_error("lookup failed");
            if (id == "mill") out.push_back({"mill", "Mill Pond"});
        }
        return out;
    }
    std::vector<PondEntity> suggestedEntities() const { return {}; }
};
PondQuery PondEntity::defaultQuery() {
    return {};
}

struct PondIntent {
    std::optional<PondEntity> pond;
    static Foundation::LocalizedStringResource title() { return "Pick Pond"; }
};

struct PondEntry {
    Foundation::Date date;
    std::string text;
};

struct PondProvider {
    using Entry = PondEntry;
    using Intent = PondIntent;
    // Ignores the intent, since a placeholder is drawn before any configuration exists.
    PondEntry placeholder(const WidgetKit::TimelineProviderContext&) const {
        return {Foundation::Date::now(), "…"};
    }
    // Preview wins over the chosen pond, and the chosen pond wins over none; the snapshot cases
    // check all three.
    PondEntry snapshot(const PondIntent& intent, const WidgetKit::TimelineProviderContext& context) const {
        return {Foundation::Date::now(), context.isPreview ? "preview"
                                         : intent.pond     ? intent.pond->name
                                                           : "none"};
    }
    WidgetKit::Timeline<PondEntry> timeline(const PondIntent& intent,
                                            const WidgetKit::TimelineProviderContext&) const {
        auto now = Foundation::Date::now();
        // One entry at the current clock and a reload 1800 seconds later, which the host prints as
        // a delay of 1800 s.
        return {{{now, intent.pond ? intent.pond->name : "none"}},
                WidgetKit::TimelineReloadPolicy::after(now.addingTimeInterval(1800))};
    }
};

// Reads the family from its environment, as widget views do.
struct PondView {
    PondEntry entry;
    UI::View body(const UI::EnvironmentValues& environment) const {
        return UI::Text::verbatim(entry.text + " @ " +
                                  WidgetKit::familyName(environment[WidgetKit::widgetFamily()]))
            .modifier(WidgetKit::widgetURL(Foundation::URL::parse("pond://" + entry.text.substr(0, 4))));
    }
};

struct PondWidget {
    WidgetKit::WidgetConfiguration body() const {
        return WidgetKit::AppIntentConfiguration<PondIntent, PondProvider>(
                   "PondWidget", PondProvider(), [](const PondEntry& e) { return UI::View(PondView{e}); })
            .entityParameter("pond", &PondIntent::pond)
            .configurationDisplayName("Pond")
            .description("A pond – \"still\".")
            .supportedFamilies(
                {WidgetKit::WidgetFamily::systemSmall, WidgetKit::WidgetFamily::accessoryInline});
    }
};

struct BareWidget {
    WidgetKit::WidgetConfiguration body() const {
        // With no display name, description or families set, the listing shows none, none and
        // default; its view draws EmptyView.
        return WidgetKit::AppIntentConfiguration<PondIntent, PondProvider>(
            "BareWidget", PondProvider(), [](const PondEntry&) { return UI::View(); });
    }
};

struct PondVisitAttributes {
    struct ContentState {
        std::string angler;
        double since = 0;  // epoch milliseconds
        static ContentState decode(const Foundation::KeyedDecodingContainer& c) {
            return {c.decodeString("angler"), c.decodeDouble("since")};
        }
        // Writes only angler and since, so an extra field such as note in the pushed JSON is
        // missing from the printed content.
        void encode(ActivityKit::JSONEncodingContainer& c) const {
            c.encode("angler", angler);
            c.encode("since", since);
        }
        void hash(ActivityKit::Hasher& h) const {
            h.combine(angler);
            h.combine(since);
        }
        bool operator==(const ContentState&) const = default;
    };
    std::string pond;
    static PondVisitAttributes decode(const Foundation::KeyedDecodingContainer& c) {
        return {c.decodeString("pond")};
    }
    void encode(ActivityKit::JSONEncodingContainer& c) const { c.encode("pond", pond); }
};

struct PondVisitActivity {
    WidgetKit::ActivityConfiguration<PondVisitAttributes> body() const {
        using Context = WidgetKit::ActivityViewContext<PondVisitAttributes>;
        using Position = WidgetKit::DynamicIslandExpandedRegionPosition;
        return {[](const Context& c) {
                    return UI::Text::verbatim(c.attributes.pond + ": " + c.state.angler)
                        .modifier(WidgetKit::activityBackgroundTint(UI::Color::cyan()));
                },
                [](const Context& c) {
                    return WidgetKit::DynamicIsland(
                               {{Position::bottom, 1,
                                 UI::dateText(Foundation::Date::fromEpochMilliseconds(c.state.since),
                                              UI::DateStyle::timer)}},
                               UI::Text::verbatim(c.isStale ? "stale" : "fresh"), UI::View(),
                               UI::Image::systemName("drop"))
                        .widgetURL(Foundation::URL::parse("pond://visit"));
                }};
    }
};

struct PondBundle : WidgetKit::WidgetBundle<PondBundle> {
    // This order is the order in which the listing prints the widgets.
    WidgetKit::WidgetList body() const { return {PondWidget{}, BareWidget{}, PondVisitActivity{}}; }
};

struct Result {
    int status;
    std::string out, err;
};

class WidgetHostTest : public ::testing::Test {
  protected:
    // The configurations are rebuilt on every call, so each run starts with a fresh host.
    Result run(std::vector<std::string> arguments) {
        std::vector<WidgetKit::WidgetConfiguration> configurations;
        for (auto& w : PondBundle().body()) configurations.push_back(w.body());
        std::ostringstream out, err;
        int status = WidgetKit::WidgetHost(configurations).run(arguments, out, err);
        return {status, out.str(), err.str()};
    }
    std::shared_ptr<Foundation::ManualClock> clock =
        std::make_shared<Foundation::ManualClock>(1'750'000'000.0);
    // Installed for the fixture's lifetime, so each Date::now in the host and the providers reads
    // the fixed time unless --now replaces it.
    Foundation::ScopedClock scoped{clock};
};

TEST_F(WidgetHostTest, ListsTheBundleWidgetsInOrder) {
    auto text = run({"widgets"});
    EXPECT_EQ(text.status, 0);
    // BareWidget's missing values print as none and default in text, and as null in JSON.
    EXPECT_EQ(text.out,
              "PondWidget\n"
              "  displayName: \"Pond\"\n"
              "  description: \"A pond – \\\"still\\\".\"\n"
              "  families: systemSmall, accessoryInline\n"
              "  parameters: pond (--pond-id)\n"
              "BareWidget\n"
              "  displayName: none\n"
              "  description: none\n"
              "  families: default\n"
              "  parameters: none\n"
              "PondVisitAttributes\n"
              "  live activity (activity --kind PondVisitAttributes)\n");
    auto json = run({"widgets", "--json"});
    EXPECT_EQ(
        json.out,
        "[\n  {\"kind\": \"PondWidget\", \"displayName\": \"Pond\", \"description\": \"A pond – "
        "\\\"still\\\".\", "
        "\"families\": [\"systemSmall\", \"accessoryInline\"], \"parameters\": [\"pond\"]},\n"
        "  {\"kind\": \"BareWidget\", \"displayName\": null, \"description\": null, \"families\": null, "
        "\"parameters\": []},\n"
        "  {\"kind\": \"PondVisitAttributes\", \"liveActivity\": true}\n]\n");
}

TEST_F(WidgetHostTest, TimelineDrawsEachEntryForTheFamilyWithItsLinkAndReload) {
    // systemLarge is accepted even though PondWidget lists only systemSmall and accessoryInline.
    auto result = run({"timeline", "--kind", "PondWidget", "--family", "systemLarge", "--pond-id", "mill"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "timeline of PondWidget, family systemLarge\n"
              "entry 1 of 1\n"
              "date: 2025-06-15T15:06:40Z\n"
              "url: pond://Mill\n"
              "view:\n"
              "  Text(verbatim: \"Mill Pond @ systemLarge\")\n"
              "    .widgetURL(url: \"pond://Mill\")\n"
              "reload: after 2025-06-15T15:36:40Z (in 1800 s)\n");

    auto json = run({"timeline", "--kind", "PondWidget", "--family", "accessoryInline", "--json"});
    EXPECT_EQ(json.out, R"({
  "command": "timeline",
  "kind": "PondWidget",
  "family": "accessoryInline",
  "preview": false,
  "entries": [
    {
      "date": "2025-06-15T15:06:40Z",
      "url": "pond://none",
      "view": {
        "kind": "Text",
        "attributes": {"verbatim": "none @ accessoryInline"},
        "modifiers": [
          {"name": "widgetURL", "attributes": {"url": "pond://none"}, "content": []}
        ],
        "children": []
      }
    }
  ],
  "reload": {"policy": "after", "date": "2025-06-15T15:36:40Z", "delaySeconds": 1800}
}
)");
}

TEST_F(WidgetHostTest, StoredEntityIsLookedUpAgainThroughItsDefaultQuery) {
    // noted says whether err must report the empty pond; the status is 0 in every case.
    struct Case {
        std::vector<std::string> extra;
        std::string shown;
        bool noted;
    } cases[] = {
        {{"--pond-id", "mill"}, "Mill Pond", false},
        {{"--pond-id", "gone"}, "none", true},    // no longer found
        {{"--pond-id", "broken"}, "none", true},  // the query failed
        {{}, "none", false},
        {{"--pond-id", "mill", "--preview"}, "preview", false},
    };
    for (auto& c : cases) {
        std::vector<std::string> arguments{"snapshot", "--kind", "PondWidget", "--family", "systemSmall"};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        auto result = run(arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_NE(result.out.find("\"" + c.shown + " @ systemSmall\""), std::string::npos) << result.out;
        EXPECT_EQ(result.err.find("leaves pond empty") != std::string::npos, c.noted) << result.err;
    }
    // A placeholder never resolves anything, so BareWidget's empty view prints with no link.
    auto placeholder = run({"placeholder", "--kind", "BareWidget", "--family", "systemSmall"});
    EXPECT_EQ(placeholder.out,
              "placeholder of BareWidget, family systemSmall\n"
              "date: 2025-06-15T15:06:40Z\n"
              "url: none\n"
              "view:\n"
              "  EmptyView\n");
}

TEST_F(WidgetHostTest, RefusesCommandLinesItCannotRun) {
    // In order: no command, an unknown command, an unknown kind, an unknown family, a missing
    // --family, a parameter the widget lacks, --family with no value, and an unknown option.
    std::vector<std::vector<std::string>> bad = {
        {},
        {"draw"},
        {"timeline", "--kind", "Nope", "--family", "systemSmall"},
        {"timeline", "--kind", "PondWidget", "--family", "systemHuge"},
        {"timeline", "--kind", "PondWidget"},
        {"timeline", "--kind", "PondWidget", "--family", "systemSmall", "--lake-id", "x"},
        {"timeline", "--kind", "PondWidget", "--family"},
        {"timeline", "--kind", "PondWidget", "--family", "systemSmall", "--verbose"},
    };
    for (auto& arguments : bad) {
        auto result = run(arguments);
        EXPECT_EQ(result.status, WidgetKit::WidgetHost::usageError) << ::testing::PrintToString(arguments);
        EXPECT_TRUE(result.out.empty());
        EXPECT_FALSE(result.err.empty());
    }
}

// note is not part of the content state and is dropped; since is in epoch milliseconds, 1000
// seconds before the fixture's clock.
constexpr const char* kVisitor = R"({"angler":"Ann","since":1749999000000,"note":"ignored"})";

TEST_F(WidgetHostTest, ActivityIsDrawnFromPushedRecordsInEveryPresentation) {
    // --now 1750000000.5 puts the clock 1000.5 seconds after since, which the timer prints as
    // 16:40; the half second shows as .500 in the date.
    auto result = run({"activity", "--kind", "PondVisitAttributes", "--attributes", R"({"pond":"Mill"})",
                       "--content", kVisitor, "--now", "1750000000.5"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "activity PondVisitAttributes at 2025-06-15T15:06:40.500Z\n"
              "attributes: {\"pond\":\"Mill\"}\n"
              "content: {\"angler\":\"Ann\",\"since\":1749999000000}\n"
              "presentation lockScreen\n"
              "url: none\n"
              "view:\n"
              "  Text(verbatim: \"Mill: Ann\")\n"
              "    .activityBackgroundTint(cyan)\n"
              "presentation expanded\n"
              "url: pond://visit\n"
              "view:\n"
              "  DynamicIslandExpanded\n"
              "    DynamicIslandExpandedRegion(position: bottom, priority: 1)\n"
              "      Text(date: \"2025-06-15T14:50:00Z\", style: timer, text: \"16:40\")\n"
              "presentation compactLeading\n"
              "url: pond://visit\n"
              "view:\n"
              "  Text(verbatim: \"fresh\")\n"
              "presentation compactTrailing\n"
              "url: pond://visit\n"
              "view:\n"
              "  EmptyView\n"
              "presentation minimal\n"
              "url: pond://visit\n"
              "view:\n"
              "  Image(systemName: \"drop\")\n");

    // Only compactLeading is drawn, and --stale switches its text to stale; since 1.5 passes
    // through as given.
    auto json =
        run({"activity", "--kind", "PondVisitAttributes", "--attributes", R"({"pond":"Mill"})", "--content",
             R"({"angler":"Ann","since":1.5})", "--stale", "--presentation", "compactLeading", "--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out, R"({
  "command": "activity",
  "kind": "PondVisitAttributes",
  "date": "2025-06-15T15:06:40Z",
  "stale": true,
  "attributes": {"pond":"Mill"},
  "content": {"angler":"Ann","since":1.5},
  "presentations": [
    {
      "presentation": "compactLeading",
      "url": "pond://visit",
      "view": {
        "kind": "Text",
        "attributes": {"verbatim": "stale"},
        "modifiers": [],
        "children": []
      }
    }
  ]
}
)");
}

TEST_F(WidgetHostTest, ActivityRecordsTheSystemWouldNotShowAreRefused) {
    // large is 9 + 4096 + 2 = 4107 bytes, the size the error names; fits pads with 4096 - 11
    // characters so that the whole record is exactly maximumPayloadBytes.
    std::string large = R"({"pond":")" + std::string(4096, 'x') + R"("})";
    std::string fits = R"({"pond":")" + std::string(4096 - 11, 'x') + R"("})";
    ASSERT_EQ(fits.size(), ActivityKit::maximumPayloadBytes);
    // message is a fragment that must appear in err after the "not shown" prefix.
    struct Case {
        std::string attributes, content;
        int status;
        const char* message;
    } cases[] = {
        {fits, kVisitor, 0, ""},
        {large, kVisitor, WidgetKit::WidgetHost::dataError, "attributes: 4107 bytes of JSON"},
        {R"({"pond":"Mill"})", R"({"angler":null,"since":1})", WidgetKit::WidgetHost::dataError,
         "content state: does not decode: valueNotFound at angler"},
        {R"({"pond":"Mill"})", R"({"angler":"Ann","since":"1"})", WidgetKit::WidgetHost::dataError,
         "content state: does not decode: typeMismatch at since"},
        {R"({"pond":7})", kVisitor, WidgetKit::WidgetHost::dataError, "attributes: does not decode"},
        {R"([])", kVisitor, WidgetKit::WidgetHost::dataError, "attributes: does not decode"},
        {R"({"pond":"Mill"})", "{", WidgetKit::WidgetHost::dataError, "content state: does not decode"},
    };
    for (auto& c : cases) {
        auto result = run({"activity", "--kind", "PondVisitAttributes", "--attributes", c.attributes,
                           "--content", c.content});
        EXPECT_EQ(result.status, c.status) << result.err;
        // Output is checked only for refused records: out must be empty and err must start with
        // the kind.
        if (c.status == 0) continue;
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.starts_with("PondVisitAttributes not shown: ")) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }

    // Each case fails before any record is decoded, so the "{}" attributes never reach the
    // decoder. The cases are: no activity of kind PondWidget, a missing --attributes, an unknown
    // presentation, a --now that is not a number, a family on activity, --stale outside activity,
    // and a kind that has no timeline.
    std::vector<std::vector<std::string>> bad = {
        {"activity", "--kind", "PondWidget", "--attributes", "{}", "--content", "{}"},
        {"activity", "--kind", "PondVisitAttributes", "--content", kVisitor},
        {"activity", "--kind", "PondVisitAttributes", "--attributes", "{}", "--content", kVisitor,
         "--presentation", "island"},
        {"activity", "--kind", "PondVisitAttributes", "--attributes", "{}", "--content", kVisitor, "--now",
         "soon"},
        {"activity", "--kind", "PondVisitAttributes", "--attributes", "{}", "--content", kVisitor, "--family",
         "systemSmall"},
        {"timeline", "--kind", "PondWidget", "--family", "systemSmall", "--stale"},
        {"timeline", "--kind", "PondVisitAttributes", "--family", "systemSmall"},
    };
    // The clock takes decimal seconds only.
    for (const char* now : {"0x10", "0x1p4", " 16", "16 ", "+16", "", "inf", "nan", "1e400"}) {
        // Hexadecimal, spaces, a plus sign, an empty value, infinity, NaN and an out-of-range
        // exponent are each a usage error.
        bad.push_back({"activity", "--kind", "PondVisitAttributes", "--attributes", "{}", "--content",
                       kVisitor, "--now", now});
    }
    for (auto& arguments : bad)
        EXPECT_EQ(run(arguments).status, WidgetKit::WidgetHost::usageError)
            << ::testing::PrintToString(arguments);
    // Negative values, integers, exponents and fractions are each accepted.
    for (const char* now : {"-16", "16", "1.6e1", "16.25"}) {
        auto result = run({"activity", "--kind", "PondVisitAttributes", "--attributes", R"({"pond":"Mill"})",
                           "--content", kVisitor, "--now", now});
        EXPECT_EQ(result.status, 0) << now << ": " << result.err;
    }
}

}  // namespace
