/*
 * Cuts CSV text into a header and rows of string cells and compares both with the expected pieces.
 * The parameterised cases run the comma form over line breaks, empty cells, quotes and spaces; the
 * plain tests cover the tab form, separators chosen by the caller, and refused input. Cutting is
 * purely textual, so rows may be shorter than the header and quotes protect nothing.
 */
#include "tables/CSVLoader.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace Varnel {
namespace {

using Rows = std::vector<std::vector<std::string>>;

struct CutCase {
    // Also becomes the test's name suffix, so it must be unique and hold only letters, digits and
    // underscores.
    const char* label;
    std::string text;
    std::vector<std::string> header;
    Rows rows;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in CutCase's namespace;
// without it a failure would print the struct's raw bytes.
void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.label;
}

class CsvCutting : public testing::TestWithParam<CutCase> {};

TEST_P(CsvCutting, CutsLinesAndCells) {
    const CutCase& c = GetParam();
    auto loader = CSVLoader::CreateCsvText(c.text);
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->ColumnNames(), c.header);
    EXPECT_EQ(loader->Data(), c.rows);
}

// One final break is swallowed, while a second leaves a row of one empty cell. In "1,a\\nb" the
// text holds a backslash and an n, not a line feed, and is still cut into two rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvCutting,
    testing::Values(
        CutCase{"LF", "key,name\n1,a\n2,b", {"key", "name"}, {{"1", "a"}, {"2", "b"}}},
        CutCase{"CRLF_final_break_adds_no_row",
                "key,name\r\n1,a\r\n2,b\r\n",
                {"key", "name"},
                {{"1", "a"}, {"2", "b"}}},
        CutCase{"lone_CR", "key,name\r1,a\r2,b", {"key", "name"}, {{"1", "a"}, {"2", "b"}}},
        CutCase{"mixed_breaks", "k\r\n1\r2\n3", {"k"}, {{"1"}, {"2"}, {"3"}}},
        CutCase{"backslash_n_ends_the_row", "key,name\n1,a\\nb", {"key", "name"}, {{"1", "a"}, {"b"}}},
        CutCase{"empty_and_trailing_cells_kept", "a,b,c\n1,,3,\n", {"a", "b", "c"}, {{"1", "", "3", ""}}},
        CutCase{"empty_line_is_a_row_of_one_empty_cell",
                "a,b\n1,2\n\n3,4\n",
                {"a", "b"},
                {{"1", "2"}, {""}, {"3", "4"}}},
        CutCase{"quotes_are_plain", "a,b,c\n5,\"a,b\"", {"a", "b", "c"}, {{"5", "\"a", "b\""}}},
        CutCase{"spaces_kept", " key , name\n 12 ,x ", {" key ", " name"}, {{" 12 ", "x "}}},
        CutCase{"header_only", "key,name", {"key", "name"}, {}},
        CutCase{"only_a_final_break_after_header", "key,name\n", {"key", "name"}, {}},
        CutCase{"two_final_breaks_leave_one_empty_row", "k\n1\n\n", {"k"}, {{"1"}, {""}}}),
    [](const testing::TestParamInfo<CutCase>& param) { return std::string(param.param.label); });

// Text without even a header gives null, not an exception, so callers have to test the pointer.
TEST(CsvLoader, EmptyTextGivesNoLoader) {
    EXPECT_EQ(CSVLoader::CreateCsvText(""), nullptr);
    EXPECT_EQ(CSVLoader::CreateCsvTextTAB(""), nullptr);
}

TEST(CsvLoader, TabFormCutsAtTabsOnly) {
    auto loader = CSVLoader::CreateCsvTextTAB("key\tname\n1\ta,b\n");
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->ColumnNames(), (std::vector<std::string>{"key", "name"}));
    EXPECT_EQ(loader->Data(), (Rows{{"1", "a,b"}}));
}

TEST(CsvLoader, CommonFormTakesSeveralSeparatorsAndCanDropEmptyCells) {
    // The two-character separator is matched whole: "b||c" gives b and c with no empty cell
    // between them.
    const std::vector<std::string> separators{";", "||"};
    auto kept = CSVLoader::CreateCsvText("a;b||c\n1;;2", separators, ECsvSplitOptions::None);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->ColumnNames(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(kept->Data(), (Rows{{"1", "", "2"}}));

    // Dropping empty cells shifts the later ones left: 2 stood under c and now stands at index 1,
    // under b.
    auto dropped = CSVLoader::CreateCsvText("a;b||c\n1;;2", separators, ECsvSplitOptions::RemoveEmptyEntries);
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(dropped->Data(), (Rows{{"1", "2"}}));

    const std::vector<std::string> none;
    EXPECT_THROW(CSVLoader::CreateCsvText("a", none, ECsvSplitOptions::None), std::invalid_argument);
    const std::vector<std::string> empty{""};
    EXPECT_THROW(CSVLoader::CreateCsvText("a", empty, ECsvSplitOptions::None), std::invalid_argument);
}

} // namespace
} // namespace Varnel
