/*
 * Checks how an item record is copied, filled from a JSON entry and turned into hero stats and
 * display text. Most cases build a record with Row, pass it Entry and the small equipment map from
 * SampleEquipRows, and then compare fields, observables and the attached equipment row. Two tests
 * load the shipped tables through the TableManager singleton instead, so they call Init before
 * they read any table from it. Expected numbers depend on the values in those helpers, so changing
 * a helper means recalculating the expectations.
 */
#include "tables/ItemTable.h"

#include "TableTestSupport.h"
#include "tables/TableManager.h"

#include <climits>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace Varnel {
namespace {

using nlohmann::json;

// An equipment table of two rows: weapon 1 (atk 10) and armour 6 (hp 50).
std::shared_ptr<EquipTable::Map> SampleEquipRows() {
    auto map = std::make_shared<EquipTable::Map>();
    auto weapon = std::make_shared<EquipTable::Data>();
    weapon->key = 1;
    weapon->type = EEquipType::Weapon;
    weapon->atk = 10;
    weapon->grade = 1;
    auto armour = std::make_shared<EquipTable::Data>();
    armour->key = 6;
    armour->type = EEquipType::Armor;
    armour->hp = 50;
    armour->grade = 1;
    // These keys are what an item's tablekey looks up: 1 finds the weapon and 6 the armour, while
    // the 77 used further down finds nothing.
    map->Insert(1, weapon);
    map->Insert(6, armour);
    return map;
}

// Fills only what a table row holds. The owned fields (invenID, grade, level, count, batched) stay
// at their defaults, so a non-zero value seen later must come from the test or from SetData.
ItemTable::Data Row(EItemType type, int key, int tablekey) {
    ItemTable::Data row;
    row.key = key;
    row.type = type;
    row.name = "name";
    row.subscript = "sub";
    row.spritename = "sprite";
    row.tablekey = tablekey;
    row.cost = 5;
    return row;
}

// The small values all differ, so a mix-up between batched, level, count and grade shows in the
// results. The invenkey is 2^40, which does not fit in 32 bits; cut down to an int it would become
// 0.
json Entry() {
    return json{{"itemkey", 21}, {"invenkey", 1099511627776LL}, {"batched", 1}, {"level", 2}, {"count", 3},
                {"grade", 4}};
}

TEST(ItemTableData, CopyFromARowMakesNewObservablesAndDropsOwnedFields) {
    ItemTable::Data row = Row(EItemType::Item, 21, 1);
    row.invenID = 9;
    row.grade = 3;
    row.isNew = true;
    row.count->SetValue(8);
    const ItemTable::Data copy(row);
    EXPECT_EQ(copy.key, 21);
    EXPECT_EQ(copy.type, EItemType::Item);
    EXPECT_EQ(copy.name, "name");
    EXPECT_EQ(copy.subscript, "sub");
    EXPECT_EQ(copy.spritename, "sprite");
    EXPECT_EQ(copy.tablekey, 1);
    EXPECT_EQ(copy.cost, 5);
    EXPECT_EQ(copy.invenID, 0);
    EXPECT_EQ(copy.grade, 0);
    EXPECT_FALSE(copy.isNew);
    ASSERT_TRUE(copy.count && copy.level && copy.batched);
    // Compares the pointers, not the values: a shared observable would let a change to one
    // player's item show up in the table row it was copied from.
    EXPECT_NE(copy.count, row.count);
    EXPECT_EQ(copy.count->Value(), 0);
}

TEST(ItemTableData, CloneSharesObservablesAndEquipmentButNotPlainFields) {
    TableManager::Instance().Init(Testing::ShippedTablesRoot());
    const auto gold = TableManager::Instance().ItemTable->Get(kGoldItemKey);
    ASSERT_TRUE(gold);
    const auto clone = gold->Clone();
    ASSERT_NE(clone.get(), gold.get());
    clone->getItemCount = 500;
    clone->name = "changed";
    EXPECT_EQ(gold->getItemCount, 0);
    EXPECT_EQ(gold->name, "Gold");
    // Equal pointers mean one observable seen through two records, so setting the clone's count
    // also changes the original's. The plain fields above were changed in the clone alone.
    EXPECT_EQ(clone->count, gold->count);
    EXPECT_EQ(clone->level, gold->level);
    EXPECT_EQ(clone->batched, gold->batched);

    ItemTable::Data owned = Row(EItemType::Item, 21, 1);
    // The temporary equipment map is destroyed at the end of this statement. The record stays
    // usable because SetData copies the equipment row it needs and keeps no reference to the map.
    owned.SetData(Entry(), SampleEquipRows().get());
    const auto ownedClone = owned.Clone();
    EXPECT_EQ(ownedClone->equipTable, owned.equipTable);
    EXPECT_EQ(ownedClone->invenID, owned.invenID);
    EXPECT_EQ(ownedClone->grade, 4);
    // Through the base, the copy is still of the record's own type.
    const TableData<int>& base = owned;
    EXPECT_NE(std::dynamic_pointer_cast<ItemTable::Data>(base.Clone()), nullptr);
}

TEST(ItemTableData, SetDataReadsEveryMemberAndCopiesTheEquipmentRow) {
    const auto equipRows = SampleEquipRows();
    ItemTable::Data item = Row(EItemType::Item, 21, 1);
    std::vector<int> heard;
    // The subscriber skips the current value 0, so heard holds exactly {3}: one notification,
    // raised when SetData stores the new count.
    auto subscription = item.count->SubscribeSkipCurrent([&](const int& value) { heard.push_back(value); });
    item.SetData(Entry(), equipRows.get());
    EXPECT_EQ(item.invenID, 1099511627776LL);
    EXPECT_EQ(item.batched->Value(), 1);
    EXPECT_EQ(item.level->Value(), 2);
    EXPECT_EQ(item.count->Value(), 3);
    EXPECT_EQ(item.grade, 4);
    EXPECT_EQ(item.key, 21); // from the row, not from "itemkey"
    EXPECT_EQ(heard, std::vector<int>{3});
    ASSERT_TRUE(item.equipTable);
    // The record has its own copy of the row, so changing an item's equipment cannot alter the
    // table.
    EXPECT_NE(item.equipTable.get(), equipRows->Get(1).get());
    EXPECT_EQ(item.equipTable->atk, 10);
    // The grade is added to the row's attack: 10 + 4 = 14. Using level would give 12 and using
    // count 13, so the entry's values tell them apart.
    EXPECT_EQ(item.GetWeaponATK(), 14);

    // Both types carry tablekey 1, which does exist in the map, so it is the type and not a failed
    // lookup that leaves equipTable unset.
    for (EItemType type : {EItemType::Unit, EItemType::Goods}) {
        ItemTable::Data other = Row(type, 26, 1);
        other.SetData(Entry(), equipRows.get());
        EXPECT_FALSE(other.equipTable);
    }
}

TEST(ItemTableData, SetDataFailsAtTheFirstBadMemberAndChangesNothing) {
    struct Case {
        const char* member;
        json value; // null json = remove the member
    };
    // Besides removed members, the cases cover a wrong JSON type, a fraction, and 2^32, which is a
    // whole number but too large for an int. A bad itemkey is refused too, although its value
    // never replaces the row's key.
    const Case cases[] = {
        {"itemkey", nullptr},    {"invenkey", nullptr},
        {"batched", nullptr},    {"level", nullptr},
        {"count", nullptr},      {"grade", nullptr},
        {"count", "3"},          {"grade", 1.5},
        {"level", true},         {"batched", json::array()},
        {"count", 4294967296LL}, {"itemkey", json::object()},
    };
    const auto equipRows = SampleEquipRows();
    for (const auto& c : cases) {
        // Each round starts from a full valid entry and spoils one member, so the name found in
        // the error can only be that one.
        json entry = Entry();
        if (c.value.is_null()) {
            entry.erase(c.member);
        } else {
            entry[c.member] = c.value;
        }
        ItemTable::Data item = Row(EItemType::Item, 21, 1);
        try {
            item.SetData(entry, equipRows.get());
            ADD_FAILURE() << c.member << " " << c.value.dump() << ": expected an error";
        } catch (const ItemDataError& error) {
            EXPECT_NE(std::string(error.what()).find(std::string("\"") + c.member + "\""), std::string::npos)
                << error.what();
        }
        // Members read before the bad one must not have been stored. With grade 1.5, for example,
        // invenkey and batched are valid, yet both must still read 0, so SetData may write only
        // after everything has been checked.
        EXPECT_EQ(item.invenID, 0) << c.member;
        EXPECT_EQ(item.batched->Value(), 0) << c.member;
        EXPECT_FALSE(item.equipTable) << c.member;
    }

    // Here the entry is valid and only the equipment lookup fails, which must also happen before
    // any field is written.
    ItemTable::Data unknownEquip = Row(EItemType::Item, 21, 77);
    EXPECT_THROW(unknownEquip.SetData(Entry(), equipRows.get()), ItemDataError);
    EXPECT_EQ(unknownEquip.invenID, 0);
    ItemTable::Data noTable = Row(EItemType::Item, 21, 1);
    EXPECT_THROW(noTable.SetData(Entry(), nullptr), ItemDataError);
    EXPECT_THROW(noTable.SetData(json::array(), equipRows.get()), ItemDataError);
}

TEST(ItemTableData, SetDataWithoutATableUsesTheManagersEquipmentTable) {
    TableManager::Instance().Init(Testing::ShippedTablesRoot());
    const auto row = TableManager::Instance().ItemTable->Get(28); // D armour
    ASSERT_TRUE(row);
    // Works on a copy made by the copy constructor, which has its own observables. Calling SetData
    // on the shared row, or on a Clone, would leave its counts changed in the manager's table.
    ItemTable::Data armour(*row);
    armour.SetData(Entry());
    ASSERT_TRUE(armour.equipTable);
    EXPECT_EQ(armour.equipTable->type, EEquipType::Armor);
    EXPECT_EQ(armour.GetArmorHP(), armour.equipTable->hp + 4);
}

TEST(ItemTableData, HeroStatRules) {
    struct Case {
        std::optional<int> equip;
        int level;
        bool buffed;
        int expected;
    };
    // The sum is equip + level + 1, with a missing equip counted as 0, and a buff doubles it only
    // when equip is present. So 13 + 4 + 1 = 18, or 36 with the buff, while no weapon at level 4
    // gives 5 either way.
    const Case cases[] = {
        {std::nullopt, 4, true, 5}, // no weapon: the buff does not double
        {10 + 3, 4, false, 18},     // weapon atk 10, owned level 3, atk level 4
        {10 + 3, 4, true, 36},
        {std::nullopt, 0, false, 1}, // hp 0, no armour
        {52, 0, false, 53},
        {INT_MAX, 5, true, INT_MAX}, // saturates instead of overflowing
        {std::nullopt, INT_MAX, false, INT_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ItemTable::Data::HeroStat(c.equip, c.level, c.buffed), c.expected)
            << (c.equip ? *c.equip : -1) << " " << c.level << " " << c.buffed;
    }
}

TEST(ItemTableData, MainStatTextByType) {
    const auto equipRows = SampleEquipRows();
    ItemTable::Data armour = Row(EItemType::Item, 28, 6);
    armour.SetData(
        json{{"itemkey", 28}, {"invenkey", 1}, {"batched", 0}, {"level", 0}, {"count", 1}, {"grade", 2}},
        equipRows.get());
    // The line labelled LEVEL shows the grade, 2, not the level, which is 0 here. HP is the row's
    // 50 plus that grade.
    EXPECT_EQ(ItemTable::Data::MainStatText(armour, 0, 0), "LEVEL : 2\nHP : 52");
    ItemTable::Data weapon = Row(EItemType::Item, 21, 1);
    weapon.SetData(Entry(), equipRows.get());
    EXPECT_EQ(ItemTable::Data::MainStatText(weapon, 0, 0), "LEVEL : 4\nATK : 14");
    // The last two arguments appear only in the Unit text; Goods give an empty text whatever they
    // are.
    EXPECT_EQ(ItemTable::Data::MainStatText(Row(EItemType::Goods, 26, 0), 7, 9), "");
    EXPECT_EQ(ItemTable::Data::MainStatText(Row(EItemType::Unit, 11, 11), 7, 9), "ATK : 7\nHP : 9");
    // Equipment stats without an equipment row count the row as 0 rather than failing.
    EXPECT_EQ(Row(EItemType::Goods, 26, 0).GetWeaponATK(), 0);
}

TEST(EquipTableData, GradeLetters) {
    // Grades 0 and 6 lie just outside the range 1 to 5 and give an empty text instead of an error.
    const std::pair<int, std::string_view> cases[] = {{1, "D"}, {2, "C"}, {3, "B"}, {4, "A"},
                                                      {5, "S"}, {0, ""},  {6, ""}};
    for (const auto& [grade, letter] : cases)
        EXPECT_EQ(EquipTable::Data::GradeLetter(grade), letter) << grade;
}

} // namespace
} // namespace Varnel
