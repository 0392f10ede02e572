/*
 * Pins stringWithFormat's text for NaN of either sign, the infinities, field padding and rounding,
 * so that a NaN with its sign bit set prints as "nan".
 */
#include "platform/foundation/StringFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Foundation::stringWithFormat;

TEST(StringWithFormat, WritesNaNWithoutASignAndInfinitiesWithTheirs) {
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 0.25 is exactly halfway and rounds to even under %.1f, giving "0.2". -0.04 rounds to zero
    // but keeps its sign.
    const struct {
        const char* format;
        double value;
        const char* text;
    } cases[] = {
        {"%.1f\u00b0", nan, "nan\u00b0"}, {"%.1f\u00b0", -nan, "nan\u00b0"},  // glibc alone writes "-nan"
        {"%.1f m", infinity, "inf m"},    {"%.1f m", -infinity, "-inf m"},
        {"%6.1f|", -nan, "   nan|"},      {"%.1f", 0.25, "0.2"},
        {"%.1f", -0.04, "-0.0"},          {"%g", 1e300, "1e+300"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stringWithFormat(c.format, c.value), c.text) << c.format << " " << c.value;
    // Only the floating-point argument is changed; the string and the integer pass through
    // untouched.
    EXPECT_EQ(stringWithFormat("%s at %d: %.1f", "reef", 3, -nan), "reef at 3: nan");
}

}  // namespace
