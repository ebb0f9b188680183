/*
 * Checks how table files become the six maps, and what remains of them when a file is absent,
 * empty, broken or unreadable. Most tests write a small consistent set with WriteMinimalTables
 * into a temporary folder, spoil part of it and load it through a local TableSet or the
 * TableManager singleton. The singleton outlives each test, so a test that uses it calls Init with
 * its own folder first. The last two tests go below that level, to the mapping of resource names
 * to files and to a single table's reads and writes.
 */
#include "tables/TableManager.h"

#include "TableTestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace Varnel {
namespace {

using Testing::TempFolder;

// The six tables, one row each, all consistent.
void WriteMinimalTables(const TempFolder& dir) {
    // The rows refer to one another: the stage's monster 11 is this unit, its reward 26 is the
    // gold item, and item 21 leads to equipment row 1. Changing a key here means changing the rows
    // that point to it.
    dir.Write("UnitTable.csv", "key,iskiting\n11,0\n");
    dir.Write("StageTable.csv",
              "key,stage,floor,monster,atk,hp,rewardkey,rewardcount,rewardkey2\n1,0,1,11,1,1,26,1,0\n");
    // The keys 9, 2, 5 are deliberately out of order; sorted keys could not show whether file
    // order or key order is kept.
    dir.Write("ShopTable.csv", "key,type,paytype,name,spritename,rewardcount,consume\n"
                               "9,None,Diamond,Shop_Gold09,g9,900,90\n"
                               "2,None,Diamond,Shop_Gold02,g2,200,20\n"
                               "5,None,Diamond,Shop_Gold05,g5,500,50\n");
    dir.Write("EquipTable.csv", "key,type,atk,hp,grade\n1,Weapon,10,0,1\n");
    dir.Write("SkillTable.csv", "key,type,particlename\n1,Attack,fx\n");
    dir.Write("ItemTable.csv",
              "key,type,name,subscript,spritename,tablekey,cost\n"
              "11,Unit,Hero,,hero,11,0\n21,Item,Sword,,sword,1,0\n26,Goods,Gold,,gold,0,0\n");
}

TEST(TableManager, LoadsTheSixTablesAndKeepsFileOrder) {
    TempFolder dir;
    WriteMinimalTables(dir);
    auto& manager = TableManager::Instance();
    manager.Init(dir.Path());
    ASSERT_TRUE(manager.UnitTable && manager.StageTable && manager.ShopTable && manager.EquipTable &&
                manager.SkillTable && manager.ItemTable);
    EXPECT_EQ(manager.ShopTable->Keys(), (std::vector<int>{9, 2, 5}));
    EXPECT_EQ(manager.ItemTable->Get(21)->tablekey, 1);
    EXPECT_EQ(TableResources::Root(), dir.Path());
}

TEST(TableManager, MissingOrEmptyFileLeavesThatMapAbsentAndGoesOn) {
    TempFolder dir;
    WriteMinimalTables(dir);
    // Three different states follow: no file and a file of zero bytes both leave the map null,
    // while a header without rows gives a map that exists and is empty. Callers must therefore
    // check for null before asking Empty.
    std::filesystem::remove(dir.Path() / "ShopTable.csv");
    dir.Write("SkillTable.csv", "");
    dir.Write("EquipTable.csv", "key,type,atk,hp,grade\n"); // header only: empty, not absent
    TableSet tables;
    tables.Load(dir.Path());
    EXPECT_FALSE(tables.ShopTable);
    EXPECT_FALSE(tables.SkillTable);
    ASSERT_TRUE(tables.EquipTable);
    EXPECT_TRUE(tables.EquipTable->Empty());
    EXPECT_TRUE(tables.UnitTable && tables.StageTable && tables.ItemTable);
}

TEST(TableManager, ReadErrorStopsAtThatTableKeepsEarlierOnesAndReachesTheCaller) {
    // Load order: UnitTable, StageTable, ShopTable, EquipTable, SkillTable, ItemTable.
    TempFolder dir;
    WriteMinimalTables(dir);
    auto& manager = TableManager::Instance();
    // This first load must succeed, so that all six maps are set. Only then do the null checks at
    // the end prove that a failed Init clears old maps and does not leave stale ones in place.
    manager.Init(dir.Path());
    ASSERT_TRUE(manager.ItemTable);

    // Sword is not accepted as an equipment type, so reading fails at the fourth table, with three
    // loaded before it and two still to come.
    dir.Write("EquipTable.csv", "key,type,atk,hp,grade\n1,Sword,10,0,1\n");
    try {
        manager.Init(dir.Path());
        FAIL() << "expected an error";
    } catch (const TableLoadError& error) {
        EXPECT_NE(std::string(error.what()).find("path(CSV/EquipTable)"), std::string::npos);
    }
    EXPECT_TRUE(manager.UnitTable && manager.StageTable && manager.ShopTable);
    // The failing table and the later ones are absent, even though a previous Init had loaded them.
    EXPECT_FALSE(manager.EquipTable);
    EXPECT_FALSE(manager.SkillTable);
    EXPECT_FALSE(manager.ItemTable);
}

TEST(TableManager, UnreadableResourceIsAnErrorNotAbsence) {
    TempFolder dir;
    WriteMinimalTables(dir);
    std::filesystem::remove(dir.Path() / "UnitTable.csv");
    // A folder with the table's file name makes the path exist without being readable as a file.
    // Treating that as a missing table would hide the problem, so Load must throw.
    std::filesystem::create_directory(dir.Path() / "UnitTable.csv");
    TableSet tables;
    EXPECT_THROW(tables.Load(dir.Path()), TableLoadError);
}

TEST(TableResources, MapsResourcePathsToFilesUnderTheRootOnly) {
    const std::filesystem::path root = "/data/tables";
    EXPECT_EQ(TableResources::FileFor(root, "CSV/ItemTable"), root / "ItemTable.csv");
    // Accepted is the exact prefix CSV/ followed by one plain name. These break that rule in turn:
    // no prefix, no name, a climb out of the root, a nested folder, a prefix in the wrong case,
    // and a space in the name.
    for (const char* bad :
         {"ItemTable", "CSV/", "CSV/../secret", "CSV/a/b", "csv/ItemTable", "CSV/Item Table"}) {
        EXPECT_FALSE(TableResources::FileFor(root, bad)) << bad;
    }
}

TEST(TableDataList, ReadsWritesOnlyExistingKeysAndDisposes) {
    TempFolder dir;
    dir.Write("ShopTable.csv", "key,type,paytype,name,spritename,rewardcount,consume\n"
                               "3,None,Diamond,a,s,1,1\n1,None,Diamond,b,s,2,2\n");
    ShopTable table;
    const auto map = table.LoadCSV("CSV/ShopTable", dir.Path());
    ASSERT_TRUE(map);
    EXPECT_EQ(table.Count(), 2u);
    EXPECT_EQ(table.Keys(), (std::vector<int>{3, 1}));
    EXPECT_EQ(table[1]->name, "b");
    // Looking up an unknown key gives null and adds nothing, unlike std::map; the count is still 2
    // further down.
    EXPECT_EQ(table[42], nullptr);

    auto replacement = std::make_shared<ShopTable::Data>();
    replacement->key = 1;
    replacement->name = "new";
    EXPECT_TRUE(table.Set(1, replacement));
    // Set replaces rows but never adds them, so an unknown key is refused with false. Replacing
    // key 1 also keeps its place: key 3 is still first.
    EXPECT_FALSE(table.Set(42, replacement));
    EXPECT_EQ(table.Count(), 2u);
    EXPECT_EQ(table[1]->name, "new");
    EXPECT_EQ(table.Values().front()->key, 3);

    EXPECT_FALSE(table.LoadCSV("CSV/Nothing", dir.Path()));
    EXPECT_FALSE(table.LoadParse(nullptr, "CSV/Nothing"));
    // Dispose drops the table's hold on its rows, not the rows themselves, which is why the map
    // kept by the caller still has both.
    table.Dispose();
    EXPECT_EQ(table.Count(), 0u);
    // A map handed out earlier is not emptied under its reader.
    EXPECT_EQ(map->Count(), 2u);
}

} // namespace
} // namespace Varnel
