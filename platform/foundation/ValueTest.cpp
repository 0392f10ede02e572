/*
 * Checks that each constructor keeps its exact type, that asNumber answers only for integers and
 * reals, and that dictionary lookup and debugDescription work on nested values.
 */
#include "platform/foundation/Value.h"

#include <gtest/gtest.h>

using Foundation::Dictionary;
using Foundation::Value;

TEST(Value, KeepsTypesExactly) {
    struct Case {
        Value value;
        Value::Type type;
        bool number;
    } cases[] = {
        {Value(), Value::Type::null, false},
        {Value(true), Value::Type::boolean, false},
        {Value(84), Value::Type::integer, true},
        {Value(72.5), Value::Type::real, true},
        {Value("72"), Value::Type::string, false},
        {Value(Foundation::Data{1, 2}), Value::Type::data, false},
        {Value(Foundation::Date{1.5}), Value::Type::date, false},
        {Value(Foundation::Array{}), Value::Type::array, false},
        {Value(Dictionary{}), Value::Type::dictionary, false},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.value.type(), c.type) << c.value.debugDescription();
        EXPECT_EQ(c.value.asNumber().has_value(), c.number) << c.value.debugDescription();
    }
    EXPECT_FALSE(Value(true).asNumber());
    EXPECT_FALSE(Value(1).asBool());
    // The variant compares alternatives before values, so integer 1 and real 1.0 differ.
    EXPECT_NE(Value(1), Value(1.0));
}

TEST(Value, DictionaryLookupAndDescription) {
    Value v(Dictionary{{"type", "END_TRIP"}, {"tempC", 12.5}, {"nested", Dictionary{{"a", Foundation::Array{1, nullptr}}}}});
    ASSERT_NE(v.find("type"), nullptr);
    EXPECT_EQ(*v.find("type")->asString(), "END_TRIP");
    EXPECT_EQ(v.find("missing"), nullptr);
    // find on a non-dictionary returns nullptr rather than failing.
    EXPECT_EQ(Value(3).find("x"), nullptr);
    // Keys print sorted, whatever order the initializer list gives them in.
    EXPECT_EQ(v.debugDescription(), R"({"nested":{"a":[1,null]},"tempC":12.5,"type":"END_TRIP"})");
}
