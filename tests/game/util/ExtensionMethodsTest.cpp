/*
 * Fixes the exact text that amounts are shown as, the names of the large units, and which
 * rectangle coordinate each edge setter writes. A table covers ordinary and extreme amounts, and
 * separate tests look at tiny negatives and at the unit list behind the suffixes. The tests share
 * no state and can run in any order.
 */
#include "game/util/ExtensionMethods.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace Varnel {
namespace {

struct CurrencyCase {
    double value;
    const char* expected;
};

TEST(ExtensionMethodsTest, ToCurrencyStringWritesAmounts) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // Below a million an amount is written in full with grouping; from there it is scaled by
    // thousands and given a unit, so 12345678 is 12.345678 million and shows as "12.345 A".
    // Decimals are floored to three places, which cuts 1.9999 to "1.999" but moves -1.2345 to
    // "-1.235". A zero whole part is not written: 0.5 gives ".5" and 0.0004 gives an empty string,
    // while zero itself and NaN give "0". Infinities take the last unit.
    const CurrencyCase cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {std::nan(""), "0"},
        {12.0, "12"},
        {123.0, "123"},
        {999.0, "999"},
        {12345.0, "12,345"},
        {99999.5, "99,999.5"},
        {123456.0, "123,456"},
        {12345678.0, "12.345 A"},
        {15000000.0, "15 A"},
        {-42.0, "-42"},
        {-12345.0, "-12,345"},
        {-1e-300, "-.001"},
        {1234.0, "1,234"},
        {999999.9999, "999,999.999"},
        {1000000.0, "1 A"},
        {1234567.0, "1.234 A"},
        {1500000.0, "1.5 A"},
        {123456789012.0, "123.456 B"},
        {2500000000000000.0, "2.5 D"},
        {-1.2345, "-1.235"},
        {-1500000.0, "-1.5 A"},
        {0.5, ".5"},
        {0.0004, ""},
        {-0.0004, "-.001"},
        {1.9999, "1.999"},
        {1234567890.5, "1.234 B"},
        {std::numeric_limits<double>::max(), "179.769 CW"},
        {kInf, "Infinity CX"},
        {-kInf, "-Infinity CX"},
    };
    for (const auto& c : cases) {
        // Run with and without the explicit type, so the default has to match `CurrencyType::SI`.
        EXPECT_EQ(ExtensionMethods::ToCurrencyString(c.value), c.expected) << "value " << c.value;
        EXPECT_EQ(ExtensionMethods::ToCurrencyString(c.value, CurrencyType::SI), c.expected)
            << "value " << c.value;
    }
}

// -0.0004 is -0.4 thousandths, which floors to -1 thousandth and so prints "-.001".
TEST(ExtensionMethodsTest, TinyNegativeAmountsNeverShowALoneSign) {
    // Floor moves them away from zero, to the smallest unit the pattern writes.
    for (const double tiny :
         {-0.0004, -0.0009999, -1e-9, -1e-300, -std::numeric_limits<double>::denorm_min()})
        EXPECT_EQ(ExtensionMethods::ToCurrencyString(tiny), "-.001") << "value " << tiny;
    // The grouping helper on its own drops the sign of a value that rounds to nothing.
    EXPECT_EQ(ExtensionMethods::FormatGroupedNumber(-0.0004), "");
    // Differs from `ToCurrencyString`, which gives "0" for the same value.
    EXPECT_EQ(ExtensionMethods::FormatGroupedNumber(-0.0), "");
}

// The names count like spreadsheet columns: 26 is Z, 27 is AA, and 102 is 3 * 26 + 24, hence CX.
// With the empty name at index 0 that makes 103 entries.
TEST(ExtensionMethodsTest, ShortScaleReferenceCountsFromAToCX) {
    const auto& units = ExtensionMethods::ShortScaleReference;
    ASSERT_EQ(units.size(), 103u);
    const std::pair<std::size_t, std::string_view> expected[] = {
        {0, ""},    {1, "A"},   {2, "B"},   {26, "Z"},  {27, "AA"},
        {52, "AZ"}, {53, "BA"}, {78, "BZ"}, {79, "CA"}, {102, "CX"},
    };
    // The samples sit on both sides of each rollover, where a counting mistake would show.
    for (const auto& [index, name] : expected)
        EXPECT_EQ(units[index], name) << "index " << index;
}

// Right and top are distances inward from the far edge, so they are stored negated: 20 becomes -20
// in `offsetMax.x`. The four starting values differ from each other and from the values set, so a
// setter that writes the wrong coordinate is noticed.
TEST(ExtensionMethodsTest, EdgeSettersChangeOneCoordinateEach) {
    RectOffsets rect;
    rect.offsetMin = {1.0f, 2.0f};
    rect.offsetMax = {3.0f, 4.0f};

    ExtensionMethods::SetLeft(rect, 10.0f);
    EXPECT_FLOAT_EQ(rect.offsetMin.x, 10.0f);
    ExtensionMethods::SetRight(rect, 20.0f);
    EXPECT_FLOAT_EQ(rect.offsetMax.x, -20.0f);
    ExtensionMethods::SetTop(rect, 30.0f);
    EXPECT_FLOAT_EQ(rect.offsetMax.y, -30.0f);
    ExtensionMethods::SetBottom(rect, 40.0f);
    EXPECT_FLOAT_EQ(rect.offsetMin.y, 40.0f);
    // Each setter left the other corner's coordinates as the earlier setters made them.
    EXPECT_FLOAT_EQ(rect.offsetMin.x, 10.0f);
    EXPECT_FLOAT_EQ(rect.offsetMax.x, -20.0f);
}

} // namespace
} // namespace Varnel
