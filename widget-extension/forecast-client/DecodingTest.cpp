/*
 * Checks the client's JSON decoders directly, without a service. Forecast cases are built by
 * forecastWith, which starts from a complete valid document and swaps or drops one member, so each
 * case differs from a known-good document in exactly one place. Tables pair each variant with the
 * expected optional values or the expected DecodingError kind. The spot-list tests compare the
 * collecting decoder with the visiting one, including where a bad entry stops the visits.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/Error.h"
#include "widget-extension/forecast-client/BrookwiseAPI.h"

namespace {

using BrookwiseAPI::decodeForecast;
using BrookwiseAPI::decodeSpotList;
using Kind = Foundation::DecodingError::Kind;

// A forecast document with one member replaced (or removed, with a null text).
std::string forecastWith(const std::string& key, const char* json) {
    // Every member here is valid on its own, and the fixed order keeps the built text predictable.
    const std::pair<std::string, std::string> members[] = {
        {"spotId", "\"us-fl-keys\""},
        {"name", "\"Florida Keys\""},
        {"country", "\"US\""},
        {"score", "81"},
        {"label", "\"Good\""},
        {"updatedAt", "\"2025-06-01T05:30:00Z\""},
        {"best", R"({"startLocal":"2025-06-01T06:00:00","endLocal":"2025-06-01T09:00:00"})"},
    };
    std::string out = "{";
    for (const auto& [k, v] : members) {
        // A null text drops the member entirely: forecastWith("score", nullptr) yields the
        // document without score.
        if (k == key && !json) continue;
        // out starts as "{", so a comma goes before every member but the first.
        if (out.size() > 1) out += ",";
        out += "\"" + k + "\":" + (k == key ? std::string(json) : v);
    }
    return out + "}";
}

// Unknown keys at any depth are skipped. Keys match case-sensitively, so "Name" does not replace
// name.
TEST(DecodeForecast, ReadsEveryFieldAndIgnoresUnknownKeys) {
    auto forecast = decodeForecast(
        R"({"extra":{"deep":[1,{"x":null}]},"spotId":"us-fl-keys","name":"Florida Keys","country":"US",)"
        R"("score":81.5,"label":"Good","updatedAt":"2025-06-01T05:30:00Z","Name":"ignored",)"
        R"("best":{"startLocal":"2025-06-01T06:00:00","endLocal":"2025-06-01T09:00:00","tz":"EST"}})");
    EXPECT_EQ(forecast, (BrookwiseAPI::PublicSpotForecast{
                            "us-fl-keys", "Florida Keys", "US", 81.5, "Good", "2025-06-01T05:30:00Z",
                            BrookwiseAPI::BestWindow{"2025-06-01T06:00:00", "2025-06-01T09:00:00"}}));
}

// For score and best, null and absent mean the same. A score in exponent form, negative zero, or
// an integer beyond 64 bits still decodes as a double; for example, 7.25e1 gives 72.5.
TEST(DecodeForecast, OptionalMembersMayBeNullOrAbsentAndAnyNumberFits) {
    const struct {
        const char* key;
        const char* json;  // nullptr: key removed
        std::optional<double> score;
        bool hasBest;
    } cases[] = {
        {"score", "null", std::nullopt, true},
        {"score", nullptr, std::nullopt, true},
        {"best", "null", 81, false},
        {"best", nullptr, 81, false},
        {"score", "72", 72, true},
        {"score", "7.25e1", 72.5, true},
        {"score", "1E+2", 100, true},
        {"score", "-0", -0.0, true},
        {"score", "1e300", 1e300, true},
        {"score", "123456789012345678901234567890", 123456789012345678901234567890.0, true},
    };
    for (const auto& c : cases) {
        auto json = forecastWith(c.key, c.json);
        try {
            auto forecast = decodeForecast(json);
            EXPECT_EQ(forecast.score, c.score) << json;
            EXPECT_EQ(forecast.best.has_value(), c.hasBest) << json;
        } catch (const Foundation::DecodingError& e) {
            ADD_FAILURE() << json << ": " << e.summary();
        }
    }
}

// A required member that is absent fails as keyNotFound, a null one as valueNotFound, and one of
// the wrong JSON type as typeMismatch. A number too large for a double, such as 1e400, is
// dataCorrupted.
TEST(DecodeForecast, AMissingNullOrMistypedMemberFailsTheWholeDocument) {
    const struct {
        const char* key;
        const char* json;
        Kind kind;
    } cases[] = {
        {"spotId", nullptr, Kind::keyNotFound},
        {"label", nullptr, Kind::keyNotFound},
        {"updatedAt", nullptr, Kind::keyNotFound},
        {"name", "null", Kind::valueNotFound},
        {"country", "5", Kind::typeMismatch},
        {"score", "\"72\"", Kind::typeMismatch},
        {"score", "true", Kind::typeMismatch},
        {"score", "[81]", Kind::typeMismatch},
        {"best", R"({"startLocal":"2025-06-01T06:00:00"})", Kind::keyNotFound},
        {"best", R"({"startLocal":"2025-06-01T06:00:00","endLocal":900})", Kind::typeMismatch},
        {"best", "\"06:00-09:00\"", Kind::typeMismatch},
        {"score", "1e400", Kind::dataCorrupted},
    };
    for (const auto& c : cases) {
        auto json = forecastWith(c.key, c.json);
        try {
            decodeForecast(json);
            ADD_FAILURE() << "decoded " << json;
        } catch (const Foundation::DecodingError& e) {
            EXPECT_EQ(e.kind(), c.kind) << json << ": " << e.summary();
        }
    }
}

// These also fail: a top-level value that is not an object, trailing text, a stray byte inside a
// string, and a body of whitespace only.
TEST(DecodeForecast, TextThatIsNoJSONObjectFails) {
    // Nesting far past any decoder's limit, inside a key nobody reads.
    std::string deep = "\"Good\",\"nested\":" + std::string(100000, '[') + std::string(100000, ']');
    const std::string bodies[] = {
        "",
        "not json",
        "[]",
        "null",
        forecastWith("name", "\"Florida Keys\"") + " trailing",
        forecastWith("name", "\"Fl\xff rida\""),
        forecastWith("label", deep.c_str()),
        std::string(1 << 20, ' '),
    };
    for (const auto& body : bodies)
        EXPECT_THROW(decodeForecast(body), Foundation::DecodingError) << body.substr(0, 40);
}

// Extra keys inside entries and beside spots are ignored, but a single bad entry fails the whole
// list.
TEST(DecodeSpotList, KeepsTheAnswersOrderAndFailsOnOneBadEntry) {
    auto list = decodeSpotList(
        R"({"spots":[{"id":"b","name":"B","country":"US","region":"R","lat":1,"lon":-2.5,"x":1},)"
        R"({"id":"a","name":"A","country":"AU","region":"","lat":-16.92,"lon":145.78}],"total":2})");
    ASSERT_EQ(list.spots.size(), 2u);
    EXPECT_EQ(list.spots[0], (BrookwiseAPI::PublicSpotListEntry{"b", "B", "US", "R", 1, -2.5}));
    EXPECT_EQ(list.spots[1].id, "a");
    // An empty array is a valid, empty list.
    EXPECT_TRUE(decodeSpotList(R"({"spots":[]})").spots.empty());

    // A null or object spots fails, as does the key spelled with a capital or a top-level array.
    const char* bad[] = {
        R"({"spots":[{"id":"a","name":"A","country":"AU","lat":1,"lon":2}]})",                 // no region
        R"({"spots":[{"id":"a","name":"A","country":"AU","region":"R","lat":"1","lon":2}]})",  // text lat
        R"({"spots":[{"id":"a","name":"A","country":"AU","region":"R","lat":1,"lon":null}]})",
        R"({"spots":[{"id":"a","name":"A","country":"AU","region":"R","lat":1,"lon":2},7]})",
        R"({"spots":null})",
        R"({"spots":{}})",
        R"({"Spots":[]})",
        R"([])",
    };
    for (const char* json : bad) EXPECT_THROW(decodeSpotList(json), Foundation::DecodingError) << json;
}

// The 1e400 sits in a key no decoder reads, so it does not fail the list; only numbers that are
// read are range-checked.
TEST(DecodeSpotList, VisitsEachEntryInTurnAndFailsAsTheListDoes) {
    const std::string list =
        R"({"spots":[{"id":"b","name":"B","country":"US","region":"R","lat":1,"lon":-2.5},)"
        R"({"id":"a","name":"A","country":"AU","region":"","lat":-16.92,"lon":145.78,"note":1e400}]})";
    std::vector<BrookwiseAPI::PublicSpotListEntry> seen;
    decodeSpotList(list, [&](const BrookwiseAPI::PublicSpotListEntry& entry) { seen.push_back(entry); });
    // The visiting form yields exactly what the collecting form returns.
    EXPECT_EQ(seen, decodeSpotList(list).spots);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], (BrookwiseAPI::PublicSpotListEntry{"a", "A", "AU", "", -16.92, 145.78}));

    // Drops the closing "}]}" and appends a third entry with only an id, so the first two entries
    // decode and the third fails.
    const std::string lastFails = list.substr(0, list.size() - 3) + R"(},{"id":"c"}]})";
    std::size_t visits = 0;
    EXPECT_THROW(decodeSpotList(lastFails, [&](const auto&) { ++visits; }), Foundation::DecodingError);
    // Both good entries were visited before the throw.
    EXPECT_EQ(visits, 2u);
}

}  // namespace
