/*
 * Tests the spot query against the loopback service. It checks that stored ids are found again
 * with one search each, and how ids match. It checks that decoding and transport failures are
 * dropped for lookups but thrown for listings, and that listings keep every entry in the answer's
 * order. A last test checks the picker's titles for the spot entity and for the selection intent.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "widget-extension/forecast-client/BrookwiseAPI.h"
#include "widget-extension/forecast-client/BrookwiseAPITestSupport.h"
#include "widget-extension/widget/SelectSpotIntent.h"
#include "widget-extension/widget/SpotQuery.h"

namespace {

using forecast_test::answer;

// Builds one spot entry with a fixed country and fixed coordinates; the region defaults to "R", so
// tests can make entries that differ only in region.
std::string entryJSON(const std::string& id, const std::string& name, const std::string& region = "R") {
    return R"({"id":")" + id + R"(","name":")" + name + R"(","country":"US","region":")" + region +
           R"(","lat":24.7,"lon":-81.1})";
}

class SpotQueryTest : public forecast_test::LoopbackServiceTest {
  protected:
    // Scripts a 200 answer whose body puts the given entries, comma-joined, inside
    // {"spots":[...]}; an empty list gives an empty spots array.
    void answerSearchWith(const std::vector<std::string>& entries) {
        std::string body = R"({"spots":[)";
        for (std::size_t i = 0; i < entries.size(); ++i) body += (i ? "," : "") + entries[i];
        server.scriptSearch(answer(200, body + "]}"));
    }

    SpotQuery query;
};

TEST_F(SpotQueryTest, FindsStoredIdsOneSearchAtATime) {
    // Nothing is scripted here, so the loopback service answers with its default list; "nowhere"
    // finds no entry and adds nothing.
    auto found = query.entities({"us-fl-keys", "nowhere", "au-qld-cairns"});
    EXPECT_EQ(found, (std::vector<SpotEntity>{{"us-fl-keys", "Florida Keys", "US", 24.7, -81.1},
                                              {"au-qld-cairns", "Cairns Reef", "AU", -16.92, 145.78}}));
    // One request per identifier, in the given order, each carrying the identifier as its q
    // parameter.
    EXPECT_EQ(targets(),
              (std::vector<std::string>{"/api/public/spots?q=us-fl-keys", "/api/public/spots?q=nowhere",
                                        "/api/public/spots?q=au-qld-cairns"}));
    server.clearRequests();
    // An empty identifier list makes no request at all.
    EXPECT_TRUE(query.entities({}).empty());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SpotQueryTest, IdsMatchExactlyUpToCanonicalEquivalence) {
    answerSearchWith({entryJSON("US-FL-KEYS", "Upper"), entryJSON("us-fl-keys ", "Spaced"),
                      entryJSON("cafe\u0301", "Decomposed"), entryJSON("caf\u00e9", "Composed")});
    // Neither upper case nor a trailing space counts as equivalent, so nothing is found.
    EXPECT_TRUE(query.entities({"us-fl-keys"}).empty());
    auto found = query.entities({"caf\u00e9", "caf\u00e9"});
    ASSERT_EQ(found.size(), 2u);  // looked up twice, the first equivalent entry each time
    // The decomposed entry stands first in the answer, so it wins even though the identifier is
    // written precomposed, and its id is kept as the answer wrote it.
    EXPECT_EQ(found[0].name, "Decomposed");
    EXPECT_EQ(found[0].id, "cafe\u0301");
    EXPECT_EQ(found[1], found[0]);
}

TEST_F(SpotQueryTest, AnEntryThatFailsToDecodeFailsTheLookupWhereverItStands) {
    // The wanted spot decodes, but the answer as a whole does not: no entity, as for any failed search.
    const std::string broken = R"({"id":"x","name":"X","country":"US","region":"R","lat":"24.7","lon":1})";
    // Both orders are tried, so the lookup cannot pass by reaching the wanted entry before the
    // broken one.
    for (const auto& entries : {std::vector<std::string>{entryJSON("us-fl-keys", "Keys"), broken},
                                std::vector<std::string>{broken, entryJSON("us-fl-keys", "Keys")}}) {
        answerSearchWith(entries);
        EXPECT_TRUE(query.entities({"us-fl-keys"}).empty());
        EXPECT_THROW(query.suggestedEntities(), Foundation::DecodingError);
    }
}

TEST_F(SpotQueryTest, FailedLookupsAreDroppedButFailedListingsThrow) {
    // A 500 fails the search: the lookup is swallowed into an empty result, while both listings
    // throw URLError.
    server.scriptSearch(answer(500));
    EXPECT_TRUE(query.entities({"us-fl-keys"}).empty());
    EXPECT_THROW(query.suggestedEntities(), Foundation::URLError);
    EXPECT_THROW(query.entitiesMatching("keys"), Foundation::URLError);
    // With the server stopped every connection fails; both lookups are dropped and the listing
    // still throws.
    server.stop();
    EXPECT_TRUE(query.entities({"us-fl-keys", "au-qld-cairns"}).empty());
    EXPECT_THROW(query.suggestedEntities(), Foundation::URLError);
}

TEST_F(SpotQueryTest, ListingsKeepEveryEntryInTheAnswersOrder) {
    answerSearchWith({entryJSON("b", "B", "North"), entryJSON("a", "A"), entryJSON("b", "B", "South")});
    auto suggested = query.suggestedEntities();
    EXPECT_EQ(suggested, (std::vector<SpotEntity>{{"b", "B", "US", 24.7, -81.1},
                                                  {"a", "A", "US", 24.7, -81.1},
                                                  {"b", "B", "US", 24.7, -81.1}}));
    // An empty search text sends no q parameter, just like the suggested list, and the text with a
    // space is percent-encoded.
    EXPECT_EQ(query.entitiesMatching(""), suggested);
    EXPECT_EQ(query.entitiesMatching("Flo rida"), suggested);
    EXPECT_EQ(targets(), (std::vector<std::string>{"/api/public/spots", "/api/public/spots",
                                                   "/api/public/spots?q=Flo%20rida"}));
}

// Checks only declarations: the title and the country subtitle without an image, and the
// localisation keys of the type name, the intent title and the parameter title.
TEST(SpotConfiguration, DeclaresWhatThePickerShows) {
    SpotEntity spot{"us-fl-keys", "Florida Keys", "US", 24.7, -81.1};
    auto shown = spot.displayRepresentation();
    EXPECT_EQ(shown.title.resolved(), "Florida Keys");
    ASSERT_TRUE(shown.subtitle);
    EXPECT_EQ(shown.subtitle->resolved(), "US");
    EXPECT_FALSE(shown.image);
    EXPECT_EQ(SpotEntity::typeDisplayRepresentation().name.key(), "Fishing Spot");
    EXPECT_EQ(SelectSpotIntent::title().key(), "Select Fishing Spot");
    AppIntents::IntentParameterMetadata spotParameter;
    spotParameter.title = "Spot";
    EXPECT_EQ(SelectSpotIntent::spotParameter(), spotParameter);
    // A freshly made intent has no spot chosen.
    EXPECT_FALSE(SelectSpotIntent{}.spot);
}

}  // namespace
