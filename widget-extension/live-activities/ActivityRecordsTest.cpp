/*
 * Checks how the three live-activity records and their content states decode from JSON, encode
 * back, compare and hash. Decoding cases go through expectDecoding. For each failing case, it
 * checks both the DecodingError kind and that the coding path is exactly the one key where
 * decoding stopped. Encoding tests pin the exact text, including key order and number formatting,
 * then decode that text again to show the round trip gives an equal value.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/foundation/Error.h"
#include "platform/widgetkit/ActivityAttributes.h"
#include "widget-extension/live-activities/EarSessionAttributes.h"
#include "widget-extension/live-activities/FishingSessionAttributes.h"
#include "widget-extension/live-activities/GoldenWindowAttributes.h"

namespace {

using Kind = Foundation::DecodingError::Kind;

// One decoding case; key is compared with the error's coding path only when failure is set.
struct Case {
    const char* json;
    std::optional<Kind> failure;  // absent: decodes
    const char* key = "";         // where decoding stops
};

template <typename T>
void expectDecoding(const std::vector<Case>& cases) {
    // SCOPED_TRACE tags every failure with the JSON it came from.
    for (auto& c : cases) {
        SCOPED_TRACE(c.json);
        if (!c.failure) {
            EXPECT_NO_THROW(ActivityKit::decodeJSON<T>(c.json));
            continue;
        }
        try {
            ActivityKit::decodeJSON<T>(c.json);
            ADD_FAILURE() << "decoded";
        } catch (const Foundation::DecodingError& e) {
            EXPECT_EQ(e.kind(), *c.failure) << e.summary();
            // Every failing key here is at the top level, so the expected path is a single key.
            EXPECT_EQ(e.codingPath(), std::vector<std::string>{c.key}) << e.summary();
        }
    }
}

// Every field of the listening state is required. Extra keys are ignored, and a boolean is not
// accepted as a number.
TEST(ActivityRecordsTest, ListeningSessionFieldsAreAllRequired) {
    expectDecoding<EarSessionAttributes::ContentState>({
        {R"({"statusText":"Listening","lastEvent":"","activity":1,"startedAt":1700000000000,"x":null})", {}},
        {R"({"lastEvent":"","activity":0.5,"startedAt":1})", Kind::keyNotFound, "statusText"},
        {R"({"statusText":"L","lastEvent":null,"activity":0.5,"startedAt":1})", Kind::valueNotFound,
         "lastEvent"},
        {R"({"statusText":"L","lastEvent":"","activity":"0.5","startedAt":1})", Kind::typeMismatch,
         "activity"},
        {R"({"statusText":"L","lastEvent":"","activity":0.5,"startedAt":"1700000000000"})",
         Kind::typeMismatch, "startedAt"},
        {R"({"statusText":"L","lastEvent":"","activity":true,"startedAt":1})", Kind::typeMismatch,
         "activity"},
    });
    expectDecoding<EarSessionAttributes>({
        {R"({"sessionId":"s-1"})", {}},
        {R"({"sessionId":1})", Kind::typeMismatch, "sessionId"},
        {R"({})", Kind::keyNotFound, "sessionId"},
    });

    // Keys may come in any order, and a fractional timestamp survives decoding.
    auto state = ActivityKit::decodeJSON<EarSessionAttributes::ContentState>(
        R"({"startedAt":1700000000000.5,"activity":1,"lastEvent":" ","statusText":"Listening"})");
    EXPECT_EQ(state, (EarSessionAttributes::ContentState{"Listening", " ", 1, 1700000000000.5}));
}

// Only score and nextWindowPeakTs may be missing or null; a wrong type in either still fails.
TEST(ActivityRecordsTest, FishingTripScoreAndNextPeakAloneMayBeMissingOrNull) {
    expectDecoding<FishingSessionAttributes::ContentState>({
        {R"({"spotName":"Keys","distanceKm":0,"startedAt":1})", {}},
        {R"({"score":null,"spotName":"Keys","nextWindowPeakTs":null,"distanceKm":0,"startedAt":1})", {}},
        {R"({"score":"81","spotName":"Keys","distanceKm":0,"startedAt":1})", Kind::typeMismatch, "score"},
        {R"({"spotName":"Keys","nextWindowPeakTs":"x","distanceKm":0,"startedAt":1})", Kind::typeMismatch,
         "nextWindowPeakTs"},
        {R"({"spotName":null,"distanceKm":0,"startedAt":1})", Kind::valueNotFound, "spotName"},
        {R"({"spotName":"Keys","startedAt":1})", Kind::keyNotFound, "distanceKm"},
        {R"({"spotName":"Keys","distanceKm":"3","startedAt":1})", Kind::typeMismatch, "distanceKm"},
        {R"({"spotName":"Keys","distanceKm":1})", Kind::keyNotFound, "startedAt"},
    });
    expectDecoding<FishingSessionAttributes>({
        {R"({"tripId":"t-1","extra":[1]})", {}},
        {R"({"tripId":null})", Kind::valueNotFound, "tripId"},
    });
}

// Here score is required, unlike in the fishing state.
TEST(ActivityRecordsTest, GoldenWindowScoreIsRequiredToo) {
    expectDecoding<GoldenWindowAttributes::ContentState>({
        {R"({"spotName":"Keys","windowStartTs":1,"windowEndTs":2.5,"score":0,"note":"x"})", {}},
        {R"({"spotName":"Keys","windowStartTs":1,"windowEndTs":2})", Kind::keyNotFound, "score"},
        {R"({"spotName":"Keys","windowStartTs":1,"windowEndTs":2,"score":null})", Kind::valueNotFound,
         "score"},
        {R"({"spotName":"Keys","windowStartTs":"1","windowEndTs":2,"score":1})", Kind::typeMismatch,
         "windowStartTs"},
        {R"({"spotName":"Keys","windowStartTs":1,"windowEndTs":null,"score":1})", Kind::valueNotFound,
         "windowEndTs"},
        {R"({"spotName":7,"windowStartTs":1,"windowEndTs":2,"score":1})", Kind::typeMismatch, "spotName"},
    });
    expectDecoding<GoldenWindowAttributes>({
        {R"({"armId":"a-1"})", {}},
        {R"({"armid":"a-1"})", Kind::keyNotFound, "armId"},
    });
}

TEST(ActivityRecordsTest, EncodingWritesTheKeysInOrderAndReadsBack) {
    EarSessionAttributes::ContentState ear{"Listening \"live\"", "", 0.25, 1700000000000};
    // Keys come out in the declared field order, not sorted, and quotes in text are escaped.
    EXPECT_EQ(
        ActivityKit::encodeJSON(ear),
        R"({"statusText":"Listening \"live\"","lastEvent":"","activity":0.25,"startedAt":1700000000000})");
    EXPECT_EQ(ActivityKit::decodeJSON<EarSessionAttributes::ContentState>(ActivityKit::encodeJSON(ear)), ear);

    FishingSessionAttributes::ContentState trip{std::nullopt, "Baía", std::nullopt, 12.34, 1.5};
    // Empty optionals are left out rather than written as null.
    EXPECT_EQ(ActivityKit::encodeJSON(trip), R"({"spotName":"Baía","distanceKm":12.34,"startedAt":1.5})");
    trip.score = 87.5;
    trip.nextWindowPeakTs = 1750003600000;
    EXPECT_EQ(ActivityKit::encodeJSON(trip),
              R"({"score":87.5,"spotName":"Baía","nextWindowPeakTs":1750003600000,"distanceKm":12.34,)"
              R"("startedAt":1.5})");
    EXPECT_EQ(ActivityKit::decodeJSON<FishingSessionAttributes::ContentState>(ActivityKit::encodeJSON(trip)),
              trip);

    GoldenWindowAttributes::ContentState window{"Keys", 1e-5, -0.0, 1e300};
    // Small and large magnitudes use exponent form with a sign and at least two digits: 1e-5 is
    // written 1e-05 and 1e300 as 1e+300. Negative zero is written -0.
    EXPECT_EQ(ActivityKit::encodeJSON(window),
              R"({"spotName":"Keys","windowStartTs":1e-05,"windowEndTs":-0,"score":1e+300})");
    EXPECT_EQ(ActivityKit::decodeJSON<GoldenWindowAttributes::ContentState>(ActivityKit::encodeJSON(window)),
              window);
    EXPECT_EQ(ActivityKit::encodeJSON(GoldenWindowAttributes{"a-1"}), R"({"armId":"a-1"})");

    // JSON has no infinity: the record cannot be encoded rather than written wrongly.
    window.score = std::numeric_limits<double>::infinity();
    EXPECT_THROW(ActivityKit::encodeJSON(window), Foundation::Error);
}

// Equality and hashing follow the values, so trips whose distances are 0.0 and -0.0 count as the
// same trip.
TEST(ActivityRecordsTest, ContentStatesCompareAndHashByValue) {
    using Trip = FishingSessionAttributes::ContentState;
    Trip trip{81, "Keys", std::nullopt, 0.0, 1};
    Trip signedZero{81, "Keys", std::nullopt, -0.0, 1};
    EXPECT_EQ(trip, signedZero);
    EXPECT_EQ(ActivityKit::hashValue(trip), ActivityKit::hashValue(signedZero));

    Trip otherPeak = trip;
    otherPeak.nextWindowPeakTs = 1;
    Trip zeroScore = trip;
    zeroScore.score = std::nullopt;
    // Changing only the peak time, or clearing the score, must change both equality and the hash.
    for (const Trip& other : {otherPeak, zeroScore}) {
        EXPECT_NE(trip, other);
        EXPECT_NE(ActivityKit::hashValue(trip), ActivityKit::hashValue(other));
    }

    // Field order matters: the hash is not a sum of its parts.
    using Ear = EarSessionAttributes::ContentState;
    // Swapping the values of two fields of the same type gives a different hash.
    EXPECT_NE(ActivityKit::hashValue(Ear{"a", "b", 0, 0}), ActivityKit::hashValue(Ear{"b", "a", 0, 0}));
    EXPECT_NE(ActivityKit::hashValue(Ear{"a", "", 1, 2}), ActivityKit::hashValue(Ear{"a", "", 2, 1}));
}

}  // namespace
