/*
 * Checks that decodeWithFastPath returns exactly what JSONDecoder alone returns, value or error
 * kind, for each case, and that the fast path answers only the cases marked fast. One decode
 * lambda runs on both container kinds. A second test keeps a document alive while larger ones
 * decode on the same thread.
 */
#include "platform/foundation/JSONFastPath.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {

using Foundation::DecodingError;
using Foundation::FastJSONDocument;
using Foundation::JSONFastPathUnsure;

struct Record {
    std::string name;
    std::optional<double> score;
    std::vector<double> values;
    bool operator==(const Record&) const = default;
};

// One decode function for both paths, as product decoders write it.
auto decodeRecord = [](const auto& c) {
    Record r;
    r.name = c.decodeString("name");
    r.score = c.decodeDoubleIfPresent("score");
    // nested counts only when present and not null; its v goes before the list values.
    if (auto nested = c.nestedContainerIfPresent("nested")) r.values.push_back(nested->decodeDouble("v"));
    auto list = c.nestedUnkeyedContainer("list");
    for (std::size_t i = 0; i < list.count(); ++i) r.values.push_back(list.at(i).decodeDouble());
    return r;
};

// What JSONDecoder alone makes of the text: the record, or the kind of its error.
std::variant<Record, DecodingError::Kind> reference(const std::string& json) {
    try {
        auto document = Foundation::JSONDocument::parse(json);
        return decodeRecord(document.root().keyedContainer());
    } catch (const DecodingError& e) {
        return e.kind();
    }
}

// JSONFastPathUnsure never reaches here; decodeWithFastPath catches it.
std::variant<Record, DecodingError::Kind> withFastPath(const std::string& json) {
    try {
        return Foundation::decodeWithFastPath(json, decodeRecord);
    } catch (const DecodingError& e) {
        return e.kind();
    }
}

// True when FastJSONDocument and decodeRecord finish without deferring, whatever JSONDecoder would
// say.
bool fastPathAnswers(const std::string& json) {
    try {
        FastJSONDocument document(json);
        decodeRecord(document.root().keyedContainer());
        return true;
    } catch (const JSONFastPathUnsure&) {
        return false;
    }
}

// The first four cases contain no zero, no null required field and no mistyped value, so the fast
// path must answer them; each other case must defer yet still end with JSONDecoder's value or
// error kind.
TEST(JSONFastPath, AnswersExactlyAsJSONDecoderAndOnlyWhenSure) {
    const struct {
        std::string json;
        bool fast;
    } cases[] = {
        {R"({"name":"a","score":81.5,"list":[1,-2,3e2],"x":{"deep":[null]}})", true},
        {R"({"name":"a","score":null,"nested":{"v":7},"list":[]})", true},
        {R"({"name":"a","name":"b","list":[18446744073709551615]})", true},  // first duplicate wins
        {R"({"name":"caf\u00e9 \"q\"","list":[]})", true},
        // Left to JSONDecoder: zeros that may be -0 or underflows, huge integers, a mark, and every error.
        {R"({"name":"a","score":-0,"list":[]})", false},
        {R"({"name":"a","score":0,"list":[0.0]})", false},
        {R"({"name":"a","list":[1e-400]})", false},
        {R"({"name":"a","list":[123456789012345678901234567890]})", false},
        {"\xEF\xBB\xBF{\"name\":\"a\",\"list\":[]}", false},
        {R"({"name":"a","list":[1e400]})", false},
        {R"({"name":null,"list":[]})", false},
        {R"({"list":[]})", false},
        {R"({"name":"a","score":"81","list":[]})", false},
        {R"({"name":"a","nested":[],"list":[]})", false},
        {R"({"name":"a","list":[true]})", false},
        {R"([{"name":"a"}])", false},
        {R"({"name":"a","list":[]} x)", false},
        {"{\"name\":\"\xff\",\"list\":[]}", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(withFastPath(c.json), reference(c.json)) << c.json;
        EXPECT_EQ(fastPathAnswers(c.json), c.fast) << c.json;
    }
}

// outer holds the thread's workspace for the whole test, so each decode of big leases and then
// deletes a workspace of its own.
TEST(JSONFastPath, DocumentsMayNestAndFollowAHugeOne) {
    std::string big = R"({"name":"big","list":[)";
    for (int i = 1; i <= 200000; ++i) big += (i > 1 ? "," : "") + std::to_string(i);
    big += "]}";
    FastJSONDocument outer(R"({"name":"outer","list":[1]})");
    auto inner = Foundation::decodeWithFastPath(big, decodeRecord);  // the thread's workspace is in use
    EXPECT_EQ(inner.values.size(), 200000u);
    // outer's nodes still read correctly after the larger parses, so those did not touch its
    // parser.
    EXPECT_EQ(decodeRecord(outer.root().keyedContainer()), (Record{"outer", std::nullopt, {1}}));
    EXPECT_EQ(Foundation::decodeWithFastPath(big, decodeRecord), inner);
    EXPECT_EQ(Foundation::decodeWithFastPath(std::string(R"({"name":"small","list":[2]})"), decodeRecord),
              (Record{"small", std::nullopt, {2}}));
}

}  // namespace
