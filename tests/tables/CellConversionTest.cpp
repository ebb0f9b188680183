/*
 * Converts single cells of table text to integers or enumeration values and checks which texts are
 * refused. Both parsers return a value or an error text, and both ignore blanks around the cell.
 * Numbers must be plain decimal and fit an int; enumeration cells may hold an exact name or any
 * such number.
 */
#include "tables/Column.h"
#include "tables/EquipTable.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace Varnel {
namespace {

struct IntCase {
    std::string text;
    std::optional<int> expected;
};

TEST(CellConversion, Integers) {
    // The lowest int is written as a difference because 2147483648 does not fit an int literal.
    const IntCase cases[] = {
        {"12", 12},
        {" 12 ", 12},
        {"\t-7\r", -7},
        {"+5", 5},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"abc", std::nullopt},
        {"1 2", std::nullopt},
        {"1.5", std::nullopt},
        {"0x10", std::nullopt},
        {"+-1", std::nullopt},
        {"\"3\"", std::nullopt},
    };
    for (const auto& c : cases) {
        const CellResult result = ParseIntCell(c.text);
        EXPECT_EQ(result.value, c.expected) << "cell '" << c.text << "'";
        // The error is empty exactly when a value is present, so callers may test either one.
        EXPECT_EQ(result.error.empty(), c.expected.has_value()) << "cell '" << c.text << "'";
    }
    EXPECT_NE(ParseIntCell("2147483648").error.find("range"), std::string::npos);
    // This cell is both too long and malformed; the stray x decides, so the error does not speak
    // of a range.
    EXPECT_EQ(ParseIntCell("21474836480x").error.find("range"), std::string::npos);
}

TEST(CellConversion, EnumerationsByNameOrNumber) {
    // Numbers are not held against the declared values, so 7 and -3 pass, whereas names must match
    // in case.
    const IntCase cases[] = {
        {"Weapon", 0},
        {"Armor", 1},
        {" Armor ", 1},
        {"7", 7},
        {"-3", -3},
        {" 1 ", 1},
        {"weapon", std::nullopt},
        {"ARMOR", std::nullopt},
        {"", std::nullopt},
        {"Weapon1", std::nullopt},
        {"1x", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseEnumCell(c.text, kEEquipTypeInfo).value, c.expected) << "cell '" << c.text << "'";
    }
    EXPECT_NE(ParseEnumCell("weapon", kEEquipTypeInfo).error.find("EEquipType"), std::string::npos);
}

TEST(CellConversion, EnumerationsKnowTheirNames) {
    EXPECT_EQ(EnumName(EEquipType::Armor), "Armor");
    EXPECT_EQ(EnumName(static_cast<EEquipType>(7)), "");
    EXPECT_EQ(kEEquipTypeInfo.FindByName("Weapon")->value, 0);
}

} // namespace
} // namespace Varnel
