/*
 * Tests JSONDecoder, JSONDocument and JSONSerialization: record decoding, error kinds with coding
 * paths, number edge cases read lazily, the 512-level nesting limit, duplicate keys, null and
 * missing values, a byte-order mark, large and concurrent input, writing, and containers that
 * outlive their document and bytes.
 */
#include "platform/foundation/JSON.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>

using namespace Foundation;

namespace {
struct Window {
    std::string startLocal, endLocal;
    // Both fields are required, so a missing or non-string value throws.
    static Window decode(const KeyedDecodingContainer& c) {
        return {c.decodeString("startLocal"), c.decodeString("endLocal")};
    }
};

struct Forecast {
    std::string name;
    std::optional<double> score;
    std::optional<Window> best;
    std::vector<Window> windows;
    static Forecast decode(const KeyedDecodingContainer& c) {
        Forecast f{
            c.decodeString("name"), c.decodeDoubleIfPresent("score"), c.decodeIfPresent<Window>("best"), {}};
        // windows is read only when its key exists, so a document without it decodes to an empty
        // list.
        if (c.contains("windows")) f.windows = c.nestedUnkeyedContainer("windows").decodeAll<Window>();
        return f;
    }
};

Forecast decodeForecast(std::string_view json) {
    return JSONDecoder().decode<Forecast>(json);
}

// Parses a bare top-level number and decodes it.
double number(std::string_view json) {
    return JSONDocument::parse(json).root().decodeDouble();
}

// nested(2) gives "[[]]", two levels of arrays.
std::string nested(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}
}  // namespace

// The integer 72 decodes as 72.0, the unknown key extra is skipped, and score and best give
// nullopt whether null or missing.
TEST(JSONDecoder, DecodesRecords) {
    auto f = decodeForecast(R"({"name":"Keys","score":72,"best":{"startLocal":"2025-06-01T06:00",
        "endLocal":"2025-06-01T08:30"},"windows":[{"startLocal":"a","endLocal":"b"}],"extra":[1,{}]})");
    EXPECT_EQ(f.name, "Keys");
    EXPECT_EQ(f.score, 72.0);
    ASSERT_TRUE(f.best);
    EXPECT_EQ(f.best->endLocal, "2025-06-01T08:30");
    ASSERT_EQ(f.windows.size(), 1u);
    EXPECT_EQ(f.windows[0].endLocal, "b");

    auto absent = decodeForecast(R"({"name":"Keys","score":null,"best":null})");
    EXPECT_EQ(absent.score, std::nullopt);
    EXPECT_FALSE(absent.best);
    EXPECT_EQ(decodeForecast(R"({"name":"Keys"})").score, std::nullopt);
}

// A path names each key and "Index n" down to the failing value. Text that fails to parse has an
// empty path, also invalid UTF-8 and a raw tab inside strings. An out-of-range number that is read
// carries its key.
TEST(JSONDecoder, ErrorsCarryKindAndCodingPath) {
    using Kind = DecodingError::Kind;
    using Path = std::vector<std::string>;
    const struct {
        std::string json;
        Kind kind;
        Path path;
    } cases[] = {
        {R"({"score":1})", Kind::keyNotFound, {"name"}},
        {R"({"name":null})", Kind::valueNotFound, {"name"}},
        {R"({"name":5})", Kind::typeMismatch, {"name"}},
        {R"({"name":"a","score":"72"})", Kind::typeMismatch, {"score"}},
        {R"({"name":"a","score":true})", Kind::typeMismatch, {"score"}},
        {R"({"name":"a","best":{"startLocal":"x"}})", Kind::keyNotFound, {"best", "endLocal"}},
        {R"({"name":"a","best":[]})", Kind::typeMismatch, {"best"}},
        {R"({"name":"a","windows":[{"startLocal":"x","endLocal":"y"},{"startLocal":1}]})",
         Kind::typeMismatch,
         {"windows", "Index 1", "startLocal"}},
        {R"({"name":"a","windows":[null]})", Kind::valueNotFound, {"windows", "Index 0"}},
        {R"({"name":"a","score":1e-400})", Kind::dataCorrupted, {"score"}},
        {R"({"name":"a","score":1e400})", Kind::dataCorrupted, {"score"}},
        {R"(["name"])", Kind::typeMismatch, {}},
        {"", Kind::dataCorrupted, {}},
        {" \n", Kind::dataCorrupted, {}},
        {R"({"name":"a"} x)", Kind::dataCorrupted, {}},
        {R"({"name":"a"}{})", Kind::dataCorrupted, {}},
        {R"({"name":"a",})", Kind::dataCorrupted, {}},
        {R"({"name":"a","score":01})", Kind::dataCorrupted, {}},
        {R"({"name":"a","score":.5})", Kind::dataCorrupted, {}},
        {R"({"name":"a","score":NaN})", Kind::dataCorrupted, {}},
        {"{\"name\":\"a\",\"unused\":\"\xFF\"}", Kind::dataCorrupted, {}},
        {"{\"name\":\"a\tb\"}", Kind::dataCorrupted, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            decodeForecast(c.json);
            ADD_FAILURE() << "decoded";
        } catch (const DecodingError& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.summary();
            EXPECT_EQ(e.codingPath(), c.path) << e.summary();
        }
    }
}

// An out-of-range number that is read gets the same message as text that is not JSON.
TEST(JSONDecoder, DataCorruptedMessage) {
    try {
        decodeForecast(R"({"name":"a","score":1e400})");
        FAIL();
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.debugDescription(), "The given data was not valid JSON.");
    }
}

TEST(JSONDecoder, Numbers) {
    EXPECT_EQ(number("72"), 72.0);
    EXPECT_EQ(number("1e3"), 1000.0);
    EXPECT_EQ(number("1E+3"), 1000.0);
    EXPECT_EQ(number("1.5e-2"), 0.015);
    EXPECT_EQ(number("18446744073709551615"), 18446744073709551615.0);
    EXPECT_EQ(number("100000000000000000000"), 1e20);
    EXPECT_EQ(number("-9223372036854775809"), -9223372036854775809.0);
    EXPECT_EQ(number("1e-320"), 1e-320);
    EXPECT_EQ(number("0e-400"), 0.0);
    EXPECT_EQ(number("1e300"), 1e300);
    for (const char* negativeZero : {"-0", "-0.0", "-0e3"}) {
        SCOPED_TRACE(negativeZero);
        EXPECT_EQ(number(negativeZero), 0.0);
        EXPECT_TRUE(std::signbit(number(negativeZero)));
    }
    EXPECT_FALSE(std::signbit(number("0")));
}

// Duplicate keys keep their first value: b is -0 and z is 0, so z's later 1e-400 is never read.
TEST(JSONDecoder, SpecialNumbersAreFoundWhereTheyAre) {
    // Lazily, like every number: an unused underflow passes, a decoded one fails; "-0" keeps its sign
    // wherever it sits, also behind a duplicate key and a string that looks like a number.
    auto root = JSONDocument::parse(
                    R"({"s":"-0,1e-400","a":[1,-0,{"x":1e-400,"y":-0}],"b":-0,"b":0,"z":0,"z":1e-400})")
                    .root()
                    .keyedContainer();
    auto a = root.nestedUnkeyedContainer("a");
    EXPECT_FALSE(std::signbit(a.at(0).decodeDouble()));
    EXPECT_TRUE(std::signbit(a.at(1).decodeDouble()));
    auto inner = a.at(2).keyedContainer();
    EXPECT_TRUE(std::signbit(inner.decodeDouble("y")));
    EXPECT_THROW(inner.decodeDouble("x"), DecodingError);
    EXPECT_TRUE(std::signbit(root.decodeDouble("b")));
    EXPECT_EQ(root.decodeDouble("z"), 0.0);
    EXPECT_EQ(root.decodeString("s"), "-0,1e-400");
}

// Each literal is placed once where nothing reads it and once as score, which is read.
TEST(JSONDecoder, NumbersOutOfRangeFailOnlyWhereRead) {
    const struct {
        const char* literal;
        std::optional<double> read;  // nullopt: reading it fails
    } cases[] = {
        {"1e400", std::nullopt},
        {"-1e400", std::nullopt},
        {"1e-400", std::nullopt},
        {"-1.5e-400", std::nullopt},
        {"123456789012345678901234567890", 123456789012345678901234567890.0},
        {"-123456789012345678901234567890", -123456789012345678901234567890.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.literal);
        // note is not a Forecast key and more is not windows, so neither value is decoded.
        auto unread = std::string(R"({"name":"a","note":)") + c.literal + R"(,"more":[)" + c.literal + "]}";
        EXPECT_EQ(decodeForecast(unread).name, "a");
        auto read = std::string(R"({"name":"a","score":)") + c.literal + "}";
        if (c.read) {
            EXPECT_EQ(decodeForecast(read).score, c.read);
            // Integers beyond 64 bits decode as the nearest double on both readers.
            EXPECT_EQ(*JSONSerialization::jsonObject(read).find("score"), Value(*c.read));
            continue;
        }
        try {
            decodeForecast(read);
            ADD_FAILURE() << "decoded";
        } catch (const DecodingError& e) {
            EXPECT_EQ(e.kind(), DecodingError::Kind::dataCorrupted);
            EXPECT_EQ(e.codingPath(), std::vector<std::string>{"score"});
        }
        // JSONSerialization reads every value.
        EXPECT_THROW(JSONSerialization::jsonObject(unread), DecodingError);
    }
}

// Each of the three level patterns, empty or holding a value, must parse at 511 and 512 levels and
// fail at 513 on both readers.
TEST(JSONDecoder, NestingIsLimitedTo512LevelsWhateverTheyHold) {
    // Levels of arrays or objects (or both, alternating), the innermost one empty or holding a value.
    auto nest = [](int depth, const char* kinds, bool holding) {
        std::string open, close;
        for (int level = 0; level < depth; ++level) {
            bool object = kinds[level % 2] == '{';
            bool innermost = level == depth - 1;
            open += object ? (innermost ? "{" : R"({"k":)") : "[";
            // Appended and reversed below, not inserted at the front: g++ 12 at -O3 takes that for an overlapping
            // copy (a -Wrestrict false alarm).
            close += object ? '}' : ']';
            if (innermost && holding) open += object ? R"("k":1)" : "1";
        }
        // Reversing makes the innermost closer come first: two levels of "[{" holding a value give
        // open "[{\"k\":1" and close "]}", hence [{"k":1}].
        return open.append(close.rbegin(), close.rend());
    };
    for (const char* kinds : {"[[", "{{", "[{"}) {
        for (bool holding : {false, true}) {
            for (int depth : {511, 512, 513}) {
                auto json = nest(depth, kinds, holding);
                SCOPED_TRACE(std::string(kinds) + (holding ? " holding a value, " : " empty, ") +
                             std::to_string(depth) + " levels");
                if (depth <= 512) {
                    EXPECT_NO_THROW(JSONDocument::parse(json));
                    EXPECT_NO_THROW(JSONSerialization::jsonObject(json));
                } else {
                    EXPECT_THROW(JSONDocument::parse(json), DecodingError);
                    EXPECT_THROW(JSONSerialization::jsonObject(json), DecodingError);
                }
            }
        }
    }
}

// The first value wins even when a later one is null: n keeps its object.
TEST(JSONDecoder, DuplicateKeysKeepTheFirst) {
    auto root = JSONDocument::parse(R"({"name":"first","name":"second","n":{"v":1},"n":null})").root();
    EXPECT_EQ(root.keyedContainer().decodeString("name"), "first");
    EXPECT_EQ(root.keyedContainer().nestedContainer("n").decodeDouble("v"), 1.0);
}

// IfPresent gives nullopt for null or missing but throws on a wrong type; decodeNil is true for
// both; contains sees a null key and is case-sensitive.
TEST(JSONDecoder, IfPresentAndNil) {
    auto c = JSONDocument::parse(R"({"s":"x","n":null,"b":true,"d":2})").root().keyedContainer();
    EXPECT_EQ(c.decodeStringIfPresent("s"), "x");
    EXPECT_EQ(c.decodeStringIfPresent("n"), std::nullopt);
    EXPECT_EQ(c.decodeStringIfPresent("missing"), std::nullopt);
    EXPECT_THROW(c.decodeStringIfPresent("d"), DecodingError);
    EXPECT_EQ(c.decodeBoolIfPresent("b"), true);
    EXPECT_THROW(c.decodeBoolIfPresent("d"), DecodingError);
    EXPECT_THROW(c.decodeDoubleIfPresent("b"), DecodingError);
    EXPECT_EQ(c.nestedContainerIfPresent("n"), std::nullopt);
    EXPECT_TRUE(c.decodeNil("n"));
    EXPECT_TRUE(c.decodeNil("missing"));
    EXPECT_FALSE(c.decodeNil("s"));
    EXPECT_TRUE(c.contains("n"));
    EXPECT_FALSE(c.contains("S"));
    EXPECT_THROW(c.nestedContainer("n"), DecodingError);
}

// A leading byte-order mark is skipped. The top level may be any value with whitespace around it.
// at(2) on two items throws valueNotFound at Index 2.
TEST(JSONDecoder, TopLevelByteOrderMarkAndNesting) {
    EXPECT_EQ(
        JSONDocument::parse("\xEF\xBB\xBF{\"name\":\"Keys\"}").root().keyedContainer().decodeString("name"),
        "Keys");
    EXPECT_EQ(JSONDocument::parse(" \"text\"\r\n\t").root().decodeString(), "text");
    EXPECT_TRUE(JSONDocument::parse("null").root().isNull());
    EXPECT_NO_THROW(JSONDocument::parse(nested(512)));
    try {
        JSONDocument::parse(nested(513));
        FAIL();
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.kind(), DecodingError::Kind::dataCorrupted);
    }
    auto items = JSONDocument::parse("[1,2]").root().unkeyedContainer();
    EXPECT_EQ(items.count(), 2u);
    try {
        items.at(2);
        FAIL();
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.kind(), DecodingError::Kind::valueNotFound);
        EXPECT_EQ(e.codingPath(), std::vector<std::string>{"Index 2"});
    }
}

TEST(JSONDecoder, LargeBody) {
    std::string body = R"({"spots":[)";
    const std::string entry = R"({"startLocal":"2025-06-01T06:00:00","endLocal":"2025-06-01T08:30:00"},)";
    // About 50 MB of entries, each ending in a comma, so one last entry without one closes the
    // array and count + 1 items are expected.
    const std::size_t count = 50'000'000 / entry.size();
    body.reserve(count * entry.size() + 64);
    for (std::size_t i = 0; i < count; ++i) body += entry;
    body += R"({"startLocal":"last","endLocal":"end"}]})";
    auto spots = JSONDocument::parse(body).root().keyedContainer().nestedUnkeyedContainer("spots");
    ASSERT_EQ(spots.count(), count + 1);
    EXPECT_EQ(Window::decode(spots.at(count).keyedContainer()).startLocal, "last");
}

// Each thread decodes 200 documents of its own; a shared parser between threads would mix their
// scores.
TEST(JSONDecoder, DocumentsAreIndependentAcrossThreads) {
    std::vector<std::thread> threads;
    std::vector<double> results(4);
    for (std::size_t t = 0; t < results.size(); ++t) {
        threads.emplace_back([t, &results] {
            double sum = 0;
            for (int i = 0; i < 200; ++i) {
                auto json =
                    R"({"name":"n","score":)" + std::to_string(t * 1000 + static_cast<std::size_t>(i)) + "}";
                sum += *decodeForecast(json).score;
            }
            results[t] = sum;
        });
    }
    for (auto& thread : threads) thread.join();
    // Thread t sums t*1000+i for i from 0 to 199: 200*1000*t plus 0+1+...+199 = 19900.
    for (std::size_t t = 0; t < results.size(); ++t) EXPECT_EQ(results[t], 200.0 * 1000 * t + 19900);
}

TEST(JSONSerialization, ReadsValues) {
    auto value = JSONSerialization::jsonObject(
        R"({"i":1,"r":1.0,"e":1e2,"big":18446744073709551615,"neg":-5,"negzero":-0,"s":"\u00e9\n",
            "b":false,"n":null,"a":[1,[2]],"o":{"k":"v"},"d":"first","d":"second"})");
    const auto* dictionary = value.asDictionary();
    ASSERT_TRUE(dictionary);
    EXPECT_EQ(value.find("i")->type(), Value::Type::integer);
    EXPECT_EQ(value.find("r")->type(), Value::Type::real);
    EXPECT_EQ(value.find("e")->type(), Value::Type::real);
    EXPECT_EQ(*value.find("big"), Value(18446744073709551615.0));
    EXPECT_EQ(*value.find("neg"), Value(-5));
    EXPECT_TRUE(std::signbit(*value.find("negzero")->asNumber()));
    EXPECT_EQ(*value.find("s"), Value("\xC3\xA9\n"));
    EXPECT_EQ(*value.find("b"), Value(false));
    EXPECT_TRUE(value.find("n")->isNull());
    EXPECT_EQ(*value.find("a"), Value(Array{1, Array{2}}));
    EXPECT_EQ(*value.find("o"), Value(Dictionary{{"k", "v"}}));
    EXPECT_EQ(*value.find("d"), Value("first"));
    EXPECT_THROW(JSONSerialization::jsonObject("[1e-400]"), DecodingError);
    EXPECT_THROW(JSONSerialization::jsonObject("{"), DecodingError);
}

TEST(JSONSerialization, WritesAndRoundTrips) {
    Value value(Dictionary{
        {"z", Array{1, 2.5, 25.0, 0.1, 1e21, -0.0, nullptr, true}},
        {"s", "q\"\\/\n\x01\xC3\xA9"},
        {"data", Data{1, 2, 3, 0xFF}},
        {"date", Date{1750000000.5}},
        {"inf", std::numeric_limits<double>::infinity()},
        {"empty", Dictionary{}},
    });
    const std::string compact =
        R"({"data":"AQID/w==","date":1750000000.5,"empty":{},"inf":null,"s":"q\"\\/\n\u0001)"
        "\xC3\xA9"
        R"(","z":[1,2.5,25,0.1,1e+21,-0,null,true]})";
    EXPECT_EQ(JSONSerialization::data(value), compact);

    Value small(Dictionary{{"a", Array{1, "x"}}, {"b", Dictionary{{"c", true}}}, {"d", Array{}}});
    // The pretty form indents by two spaces and writes " : " between key and value.
    EXPECT_EQ(
        JSONSerialization::data(small, true),
        "{\n  \"a\" : [\n    1,\n    \"x\"\n  ],\n  \"b\" : {\n    \"c\" : true\n  },\n  \"d\" : []\n}");

    auto back = JSONSerialization::jsonObject(compact);
    // Rereading and rewriting the compact text reproduces it exactly, the null written for
    // infinity included.
    EXPECT_EQ(JSONSerialization::data(back), compact);
    EXPECT_EQ(JSONSerialization::jsonObject(JSONSerialization::data(small, true)), small);
    EXPECT_EQ(jsonQuoted("a\"b\tc"), R"("a\"b\tc")");
    EXPECT_EQ(jsonQuoted("\b\f\r\x1f"), R"("\b\f\r\u001f")");
}

TEST(JSONDecoder, ContainersOutliveTheirDocumentAndLaterParses) {
    // A thread parses its next document with the parser of its last one only when nothing refers to that.
    auto first = JSONDocument::parse(R"({"name":"first","list":[{"v":1},{"v":-0}]})").root().keyedContainer();
    auto list = first.nestedUnkeyedContainer("list");
    auto second = JSONDocument::parse(R"({"name":"second","list":[{"v":0}]})").root().keyedContainer();
    EXPECT_EQ(first.decodeString("name"), "first");
    EXPECT_EQ(second.decodeString("name"), "second");
    EXPECT_TRUE(std::signbit(list.at(1).keyedContainer().decodeDouble("v")));
    EXPECT_FALSE(
        std::signbit(second.nestedUnkeyedContainer("list").at(0).keyedContainer().decodeDouble("v")));

    // Handed to another thread, which reads and drops it while this one parses on.
    first = second = {};
    std::thread reader([list = std::move(list)] {
        for (int i = 0; i < 100; ++i) EXPECT_EQ(list.at(0).keyedContainer().decodeDouble("v"), 1.0);
    });
    // Each iteration parses a new document on this thread while the reader still uses the first
    // one.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(number(std::to_string(i)), i);
    reader.join();
    EXPECT_EQ(number("7"), 7.0);
}

TEST(JSONDecoder, AContainerKeptPastTheDecodeOutlivesTheBytes) {
    // The decoder reads the caller's bytes in place; a container that a decode function keeps must not.
    auto body = std::make_unique<std::string>(R"({"name":"kept","list":[{"v":2}]})");
    // The decode function returns the container itself, so it must stay valid after decode
    // returns.
    auto kept = JSONDecoder().decode(*body, [](const KeyedDecodingContainer& c) { return c; });
    // The bytes are overwritten and freed before kept is read, so anything still viewing them
    // would read 'x' or freed memory.
    body->assign(body->size(), 'x');
    body.reset();
    EXPECT_EQ(kept.decodeString("name"), "kept");
    EXPECT_EQ(kept.nestedUnkeyedContainer("list").at(0).keyedContainer().decodeDouble("v"), 2.0);
}

TEST(JSONDecoder, CodingPathsAreFoundWhenAsked) {
    auto root = JSONDocument::parse(R"({"a\u0062":[1,{"c":{"d":null}}],"ab":"later"})").root();
    auto item = root.keyedContainer().nestedUnkeyedContainer("ab").at(1);
    EXPECT_TRUE(root.codingPath().empty());
    EXPECT_EQ(item.codingPath(), (std::vector<std::string>{"ab", "Index 1"}));
    auto c = item.keyedContainer().nestedContainer("c");
    EXPECT_EQ(c.codingPath(), (std::vector<std::string>{"ab", "Index 1", "c"}));
    try {
        c.decodeString("d");
        FAIL();
    } catch (const DecodingError& e) {
        // The error path ends with the key whose value was null.
        EXPECT_EQ(e.codingPath(), (std::vector<std::string>{"ab", "Index 1", "c", "d"}));
    }
}

TEST(JSONDecoder, DecodeAllWithAFunction) {
    auto items =
        JSONDocument::parse(R"([{"startLocal":"a","endLocal":"b"},{"startLocal":"c","endLocal":"d"}])")
            .root()
            .unkeyedContainer();
    // decodeAll calls the function on each item's keyed container and collects the results in
    // order.
    auto ends = items.decodeAll([](const KeyedDecodingContainer& c) { return c.decodeString("endLocal"); });
    EXPECT_EQ(ends, (std::vector<std::string>{"b", "d"}));
    auto mixed = JSONDocument::parse(R"([{"startLocal":"a","endLocal":"b"},[]])").root().unkeyedContainer();
    try {
        // The second item is an array, so Window::decode cannot get a keyed container and the
        // error names Index 1.
        mixed.decodeAll<Window>();
        FAIL();
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.kind(), DecodingError::Kind::typeMismatch);
        EXPECT_EQ(e.codingPath(), std::vector<std::string>{"Index 1"});
    }
}
