// The tables that ship with the game: they load, follow the key layout the code relies on, and keep the
// difficulty curve their design note describes.
#include "TableTestSupport.h"
#include "tables/TableChecks.h"
#include "tables/TableManager.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace Varnel {
namespace {

// Every test gets a fresh fixture with its own TableSet, so these tests neither use nor disturb
// the tables held by the TableManager singleton.
class ShippedTables : public testing::Test {
protected:
    void SetUp() override { tables.Load(Testing::ShippedTablesRoot()); }
    TableSet tables;
};

TEST_F(ShippedTables, LoadConsistently) {
    ASSERT_TRUE(tables.UnitTable && tables.StageTable && tables.ShopTable && tables.EquipTable &&
                tables.SkillTable && tables.ItemTable);
    // Comparing with an empty list, not just testing for emptiness, makes a failure print each
    // finding.
    EXPECT_EQ(CheckTableSet(tables), std::vector<std::string>{});
    EXPECT_FALSE(tables.SkillTable->Empty());
}

TEST_F(ShippedTables, ItemKeyLayout) {
    const auto& items = *tables.ItemTable;
    // Unit items use their own key as tablekey, so item 7 leads to row 7 of UnitTable.
    for (int key = 1; key <= 20; ++key) {
        const auto row = items.Get(key);
        ASSERT_TRUE(row) << key;
        EXPECT_EQ(row->type, EItemType::Unit) << key;
        EXPECT_EQ(row->tablekey, key) << key;
        EXPECT_TRUE(tables.UnitTable->Contains(key)) << key;
    }
    EXPECT_EQ(items.Get(kHeroItemKey)->spritename, "hero");
    for (int grade = 1; grade <= 5; ++grade) {
        // Weapons are items 21 to 25 and lead to equipment rows 1 to 5; armour is items 28 to 32
        // and leads to rows 6 to 10. Grade 3, for example, is item 23 with row 3 and item 30 with
        // row 8.
        const auto weapon = items.Get(20 + grade);
        const auto armour = items.Get(27 + grade);
        ASSERT_TRUE(weapon && armour) << grade;
        EXPECT_EQ(weapon->type, EItemType::Item);
        EXPECT_EQ(weapon->tablekey, grade);
        EXPECT_EQ(armour->tablekey, 5 + grade);
        const auto weaponRow = tables.EquipTable->Get(weapon->tablekey);
        const auto armourRow = tables.EquipTable->Get(armour->tablekey);
        EXPECT_EQ(weaponRow->type, EEquipType::Weapon);
        EXPECT_EQ(weaponRow->grade, grade);
        EXPECT_EQ(armourRow->type, EEquipType::Armor);
        EXPECT_EQ(armourRow->grade, grade);
        // Grade 1 has nothing below it to compare with. For armour, grade + 4 is the row one grade
        // lower: grade 2 sits in row 7 and is compared with row 6.
        if (grade > 1) {
            EXPECT_GT(weaponRow->atk, tables.EquipTable->Get(grade - 1)->atk) << "rarer weapons hit harder";
            EXPECT_GT(armourRow->hp, tables.EquipTable->Get(grade + 4)->hp) << "rarer armour holds more";
        }
    }
    for (int key : {kGoldItemKey, kDiamondItemKey, kTicketItemKey})
        EXPECT_EQ(items.Get(key)->type, EItemType::Goods);
    // 20 units, 5 weapons, 5 armours and 3 goods make 33, so a row outside this layout fails here.
    EXPECT_EQ(items.Count(), 33u);
    int ranged = 0;
    // Each comparison adds 0 or 1, which counts the units with a non-zero iskiting. At least one
    // is needed, and the hero must not be among them.
    for (const auto& [key, unit] : *tables.UnitTable)
        ranged += unit->iskiting != 0;
    EXPECT_GT(ranged, 0);
    EXPECT_EQ(tables.UnitTable->Get(kHeroItemKey)->iskiting, 0);
}

TEST_F(ShippedTables, ShopRowsSellGoldForDiamonds) {
    const std::size_t rows = tables.ShopTable->Count();
    EXPECT_GE(rows, 4u);
    EXPECT_LE(rows, 6u);
    for (const auto& [key, row] : *tables.ShopTable) {
        EXPECT_EQ(row->paytype, EPayType::Diamond) << key;
        EXPECT_GT(row->consume, 0) << key;
        EXPECT_GT(row->rewardcount, 0) << key;
        EXPECT_TRUE(row->name.starts_with("Shop_")) << key;
    }
}

// Floors a hero with (atk, hp) clears in stage `stage` of mode `mode`: the hero strikes first, each
// monster hits back until it falls, and hit points carry over from floor to floor.
int FloorsCleared(const TableSet& tables, int stage, int mode, int atk, int hp) {
    for (int floor = 1; floor <= kFloorsPerStage; ++floor) {
        const auto row = tables.StageTable->At(StageTable::FloorKey(stage, floor));
        // Mode multiplies both the monster's hit points and its attack. The cast comes before the
        // multiplication so that the product is computed in 64 bits.
        const std::int64_t monsterHp = static_cast<std::int64_t>(row->hp) * mode;
        // Division rounded up, which needs atk above 0: 10 hit points against attack 4 give (10 +
        // 3) / 4 = 3 blows.
        const std::int64_t blows = (monsterHp + atk - 1) / atk;
        // The last blow fells the monster before it can answer, so 3 blows cost 2 hits. With
        // attack 5 in mode 2 that is 2 * 5 * 2 = 20 hit points.
        hp -= static_cast<int>((blows - 1) * row->atk * mode);
        // Reaching exactly 0 counts as a loss, and the floor being fought is not counted: falling
        // on floor 4 returns 3.
        if (hp <= 0) return floor - 1;
    }
    return kFloorsPerStage;
}

TEST_F(ShippedTables, DifficultyCurve) {
    for (int stage = 0; stage < kStageCount; ++stage) {
        for (int floor : {5, 10}) {
            const auto boss = tables.StageTable->At(StageTable::FloorKey(stage, floor));
            const auto before = tables.StageTable->At(StageTable::FloorKey(stage, floor - 1));
            // Floors 5 and 10 must have at least one and a half times the hit points of the floor
            // before. The integer division rounds down, so 15 before asks for 22, not 22.5.
            EXPECT_GE(boss->hp, before->hp * 3 / 2) << "boss of stage " << stage << " floor " << floor;
            EXPECT_GT(boss->atk, before->atk) << "boss of stage " << stage << " floor " << floor;
        }
        if (stage > 0) {
            // Compares the same floor in neighbouring stages. Hit points must rise strictly, while
            // attack may stay level.
            for (int floor = 1; floor <= kFloorsPerStage; ++floor) {
                const auto row = tables.StageTable->At(StageTable::FloorKey(stage, floor));
                const auto easier = tables.StageTable->At(StageTable::FloorKey(stage - 1, floor));
                EXPECT_GT(row->hp, easier->hp) << stage << "/" << floor;
                EXPECT_GE(row->atk, easier->atk) << stage << "/" << floor;
            }
        }
    }
    // Starter equipment, levels 0: Easy stage 1 is lost; three attack upgrades win it.
    const int weapon = tables.EquipTable->Get(1)->atk;
    const int armour = tables.EquipTable->Get(6)->hp;
    // Stages count from 0 and mode 1 leaves monster numbers unmultiplied. At level 0 HeroStat
    // still adds 1 to the row's value; level 3 below makes it the weapon's attack plus 4, with
    // armour unchanged.
    EXPECT_LT(FloorsCleared(tables, 0, 1, ItemTable::Data::HeroStat(weapon, 0, false),
                            ItemTable::Data::HeroStat(armour, 0, false)),
              kFloorsPerStage);
    EXPECT_EQ(FloorsCleared(tables, 0, 1, ItemTable::Data::HeroStat(weapon, 3, false),
                            ItemTable::Data::HeroStat(armour, 0, false)),
              kFloorsPerStage);
    // Best equipment with buffs but no upgrades is still far from Hard stage 5.
    const int bestWeapon = tables.EquipTable->Get(5)->atk;
    const int bestArmour = tables.EquipTable->Get(10)->hp;
    // The buff doubles the row's value plus 1, while mode 3 triples the monsters' hit points and
    // attack.
    EXPECT_LT(FloorsCleared(tables, 4, 3, ItemTable::Data::HeroStat(bestWeapon, 0, true),
                            ItemTable::Data::HeroStat(bestArmour, 0, true)),
              kFloorsPerStage);
}

} // namespace
} // namespace Varnel
