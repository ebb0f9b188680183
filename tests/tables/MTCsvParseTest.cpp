/*
 * Checks the CSV parser on small in-memory texts, from matching header cells to columns through to
 * the errors it raises. Texts go through CSVLoader::CreateCsvText into an MTCsvParse, usually by
 * way of Read, and come out as a map keyed by the column at a given header position, as a list, or
 * as single records. SampleRecord counts its Init calls, which lets the tests tell the access
 * paths apart. Faulty input is expected to raise TableLoadError for the whole read, with the table
 * path and the place of the fault in it.
 */
#include "tables/MTCsvParse.h"

#include "TableTestSupport.h"
#include "tables/ItemTable.h"

#include <gtest/gtest.h>
#include <string>

namespace Varnel {
namespace {

using Testing::SampleRecord;
using SampleParse = MTCsvParse<int, SampleRecord>;

// The 0 is the header position of the key column, so a text given to this helper has to start with
// its key cell. The default path turns up again in error messages, where
// StructuralFaultsFailTheWholeRead looks for it.
SampleParse::Map Read(const std::string& text, const std::string& path = "CSV/Sample") {
    SampleParse parser(CSVLoader::CreateCsvText(text), path);
    return parser.ToDictionary(0);
}

TEST(MTCsvParse, MatchesHeaderCellsToColumnsInAnyOrder) {
    // The third text has a header cell that no SampleRecord column is named after; its cell, x, is
    // passed over and the later cells still reach their own columns.
    for (const std::string text : {"key,type,name\n7,Item,Sword\n", "key,name,type\n7,Sword,Item\n",
                                   "key,unused,name,type\n7,x,Sword,Item\n"}) {
        const auto map = Read(text);
        ASSERT_EQ(map.Count(), 1u) << text;
        const auto record = map.Get(7);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->key, 7);
        EXPECT_EQ(record->type, EItemType::Item);
        EXPECT_EQ(record->name, "Sword");
        // ToDictionary runs Init once on a record; GetAt, tested further down, does not run it.
        EXPECT_EQ(record->initCalls, 1);
    }
}

TEST(MTCsvParse, KeepsFileOrderAndTextCellsAsCut) {
    // Cells are cut at commas with no trimming and no unquoting, an empty cell gives empty text,
    // and an enumeration cell may be a number: the 2 in the last row reads as Goods. The keys are
    // out of numeric order to show that the map keeps the order of the file.
    const auto map = Read("key,type,name\n9,0, spaced \"q\" \n3,Goods,\n5,2,last\n");
    EXPECT_EQ(map.Keys(), (std::vector<int>{9, 3, 5}));
    EXPECT_EQ(map.Get(9)->name, " spaced \"q\" ");
    EXPECT_EQ(map.Get(3)->name, "");
    EXPECT_EQ(map.Get(5)->type, EItemType::Goods);
}

TEST(MTCsvParse, BadCellRaisesTheTrySetPropertyErrorPointingAtTheCell) {
    // The bad cell abc is in the third data row, and rows count from 0 without the header, hence
    // row(2). The tablekey cell stands at header position 5 but is reported as col 4, so the
    // column number is not the position in the file.
    const std::string text = "key,type,name,subscript,spritename,tablekey,cost\n"
                             "1,Unit,a,,s,1,0\n"
                             "2,Unit,b,,s,2,0\n"
                             "3,Unit,c,,s,abc,0\n";
    MTCsvParse<int, ItemTableData> parser(CSVLoader::CreateCsvText(text), "CSV/ItemTable");
    try {
        parser.ToDictionary(0);
        FAIL() << "expected an error";
    } catch (const TableLoadError& error) {
        const std::string message = error.what();
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test. The exception text after the prefix is left open, apart from the closing bracket
        // checked next.
        EXPECT_EQ(
            message.rfind("[ MTCsvParse`2.TrySetProperty() Error ] path(CSV/ItemTable), row(2), col(4), "
                          "Value(abc), PropertyInfo.Name(tablekey), Exception.ToString(",
                          0),
            0u)
            << message;
        EXPECT_EQ(message.back(), ')');
        EXPECT_EQ(error.AssetPath(), "CSV/ItemTable");
        EXPECT_EQ(error.Row(), 2);
        EXPECT_EQ(error.Col(), 4);
        EXPECT_EQ(error.Column(), "tablekey");
        EXPECT_EQ(error.Value(), "abc");
    }
}

TEST(MTCsvParse, EnumerationCellsAreCaseSensitive) {
    EXPECT_THROW(Read("key,type,name\n1,item,x\n"), TableLoadError);
    // A numeric cell is converted by value, so no enumerator name has to match.
    EXPECT_EQ(Read("key,type,name\n1,7,x\n").Get(1)->type, static_cast<EItemType>(7));
}

TEST(MTCsvParse, StructuralFaultsFailTheWholeRead) {
    struct Case {
        const char* label;
        std::string text;
        std::string fragment;
    };
    // Row numbers count data rows from 0, so the second data row is row(1). An empty line is not
    // skipped: it is cut into one empty cell and fails as a row that is too short.
    const Case cases[] = {
        {"duplicate key", "key,type,name\n1,Unit,a\n2,Unit,b\n1,Unit,c\n", "duplicate key 1"},
        {"missing column", "key,type\n1,Unit\n", "'name' is not in the header"},
        {"short row", "key,type,name\n1,Unit,a\n2,Unit\n", "row(1): the row has 2 cell(s)"},
        {"empty line", "key,type,name\n1,Unit,a\n\n2,Unit,b\n", "row(1): the row has 1 cell(s)"},
        {"bad key", "key,type,name\n x1,Unit,a\n", "PropertyInfo.Name(key)"},
    };
    for (const auto& c : cases) {
        try {
            Read(c.text);
            ADD_FAILURE() << c.label << ": expected an error";
        } catch (const TableLoadError& error) {
            EXPECT_NE(std::string(error.what()).find(c.fragment), std::string::npos)
                << c.label << ": " << error.what();
            EXPECT_NE(std::string(error.what()).find("CSV/Sample"), std::string::npos) << c.label;
        }
    }
}

TEST(MTCsvParse, HeaderOnlyAndMissingColumnWithoutRowsGiveAnEmptyMap) {
    EXPECT_TRUE(Read("key,type,name").Empty());
    // A column missing from the header is an error only once there is a row to fill; with rows
    // present the same fault throws, as the "missing column" case above shows.
    EXPECT_TRUE(Read("key\n").Empty());
}

TEST(MTCsvParse, FirstHeaderCellNamingNoColumnReadsEveryRowButKeysNone) {
    // Position 0 holds id, which matches no column of SampleRecord, so no record gets a key and
    // the map stays empty although both rows are well formed.
    SampleParse parser(CSVLoader::CreateCsvText("id,key,type,name\n1,5,Unit,a\n2,6,Unit,b\n"), "CSV/Sample");
    EXPECT_TRUE(parser.ToDictionary(0).Empty());
    // Rows are still converted: a bad cell is still an error.
    SampleParse bad(CSVLoader::CreateCsvText("id,key,type,name\n1,5,Nope,a\n"), "CSV/Sample");
    EXPECT_THROW(bad.ToDictionary(0), TableLoadError);
}

TEST(MTCsvParse, KeyColumnCanBeAnyIntegerColumnAtKeyIndex) {
    // Keyed by the column at header position 1.
    SampleParse parser(CSVLoader::CreateCsvText("name,key,type\na,5,Unit\n"), "CSV/Sample");
    EXPECT_NE(parser.ToDictionary(1).Get(5), nullptr);
    // A text column at the key position cannot give integer keys.
    SampleParse text(CSVLoader::CreateCsvText("name,key,type\na,5,Unit\n"), "CSV/Sample");
    EXPECT_THROW(text.ToDictionary(0), TableLoadError);
}

TEST(MTCsvParse, GetAtSkipsInitToListCallsIt) {
    SampleParse parser(CSVLoader::CreateCsvText("key,type,name\n1,Unit,a\n2,Item,b\n"), "CSV/Sample");
    EXPECT_EQ(parser.GetCount(), 2u);
    // Counted in the order SampleRecord declares its columns (type, name, key), so the key has
    // index 2 even though it comes first in the text.
    EXPECT_EQ(parser.KeyColumnIndex(), 2);
    // One entry for each declared column, giving its place in the header: type at 1, name at 2,
    // key at 0.
    EXPECT_EQ(parser.HeaderPositions(), (std::vector<int>{1, 2, 0}));
    const auto second = parser.GetAt(1);
    EXPECT_EQ(second->name, "b");
    EXPECT_EQ(second->initCalls, 0);
    // Two data rows make 0 and 1 the valid indexes; one past the end throws instead of returning
    // null.
    EXPECT_THROW(parser.GetAt(2), TableLoadError);
    const auto list = parser.ToList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->key, 1);
    EXPECT_EQ(list[1]->initCalls, 1);
    parser.Dispose();
    EXPECT_EQ(parser.GetCount(), 0u);
}

} // namespace
} // namespace Varnel
