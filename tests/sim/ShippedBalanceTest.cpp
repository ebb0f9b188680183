// The battles on the tables that ship with the game: they load, a new player needs a few upgrades for
// the first stage, and no stage is easier than the one before it.
#include "sim/BattleTables.h"
#include "sim/InfinitySim.h"
#include "sim/SimError.h"
#include "sim/StageSim.h"
#include "tables/TableManager.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace GameServer::Sim {
namespace {

// The starter equipment every new account gets: the first weapon and armour rows, at level 0.
constexpr int kStarterWeapon = 21;
constexpr int kStarterArmor = 28;

// Each test gets its own fixture and loads the tables afresh, so a change to one test's set cannot
// reach another.
class ShippedBalance : public testing::Test {
protected:
    void SetUp() override { shipped.Load(std::filesystem::path(FB_ASSET_DIR) / "tables"); }

    // Goes from the item to its equipment row by tablekey. Both lookups must find a row, since the
    // results are dereferenced at once. A weapon gives its attack, any other type its hit points.
    Gear GearOf(int itemKey) const {
        const auto item = shipped.ItemTable->Get(itemKey);
        const auto row = shipped.EquipTable->Get(item->tablekey);
        return Gear{row->type == Varnel::EEquipType::Weapon ? row->atk : row->hp, 0};
    }
    // The buffs are left out of the build and so stay off.
    HeroStats Starter(int atkLevel, int hpLevel) const {
        return ComputeHeroStats({GearOf(kStarterWeapon), GearOf(kStarterArmor), atkLevel, hpLevel});
    }

    Varnel::TableSet shipped;
};

TEST_F(ShippedBalance, TablesReadAsTheBattlesReadThem) {
    const BattleTables tables = BattleTables::FromTables(shipped);
    EXPECT_TRUE(tables.Hero().walks);
    // An assertion, because the lines below index into the list. Draws run from 1 to 20 without
    // 11, which leaves 19 monsters: draw 3 sits at index 2 and draw 12 at index 10.
    ASSERT_EQ(tables.InfinityMonsters().size(), 19u);
    // Draw 3 is the spore cap, which spits from where it stands; draw 12 (after the skipped 11) the golem.
    EXPECT_FALSE(tables.InfinityMonsters()[2].walks);
    EXPECT_EQ(tables.InfinityMonsters()[10].itemKey, 12);
    // Stage 1, floor 3 is expected from row 1 * 10 + 3 = 13.
    EXPECT_EQ(tables.Floor(1, 3).hp, shipped.StageTable->Get(13)->hp);
}

// Bounds the difficulty from both sides: without upgrades the hero wins some floor but falls
// before the end, and at most five levels, in attack alone or in both stats, must be enough.
TEST_F(ShippedBalance, ANewPlayerClearsTheFirstStageAfterAFewUpgrades) {
    const BattleTables tables = BattleTables::FromTables(shipped);
    const StageOutcome fresh = SimulateStage(tables, 0, 1, Starter(0, 0));
    EXPECT_GT(fresh.floorsCleared, 0);
    EXPECT_FALSE(fresh.heroSurvived);
    bool clearedSoon = false;
    for (int level = 1; level <= 5 && !clearedSoon; ++level) {
        clearedSoon = SimulateStage(tables, 0, 1, Starter(level, 0)).heroSurvived ||
                      SimulateStage(tables, 0, 1, Starter(level, level)).heroSurvived;
    }
    EXPECT_TRUE(clearedSoon);
    // lastFloor is the floor the hero falls on, so a value above 1 means floor 1 was won.
    EXPECT_GT(MaxInfinityFloor(1, Starter(0, 0)).lastFloor, 1);
}

// Floors cleared may stay equal but never rise, either from one stage to the next within a mode or
// from one mode to the next on the same stage.
TEST_F(ShippedBalance, NoStageIsEasierThanTheOneBefore) {
    const BattleTables tables = BattleTables::FromTables(shipped);
    for (int level = 0; level <= 60; level += 3) {
        const HeroStats hero = Starter(level, level);
        // Starts at 10, the most a stage can give, so the first mode passes freely. There must be
        // one entry per stage: with a larger kStageCount the entries left out would be 0 and fail
        // the check.
        int previousMode[BattleTables::kStageCount] = {10, 10, 10, 10, 10};
        for (int mode = 1; mode <= 3; ++mode) {
            // Reset for each mode, whereas previousMode carries over.
            int previous = 10;
            for (int stage = 0; stage < BattleTables::kStageCount; ++stage) {
                const int floors = SimulateStage(tables, stage, mode, hero).floorsCleared;
                EXPECT_LE(floors, previous) << "level " << level << " mode " << mode << " stage " << stage;
                EXPECT_LE(floors, previousMode[stage])
                    << "level " << level << " mode " << mode << " stage " << stage;
                previous = floors;
                previousMode[stage] = floors;
            }
        }
    }
}

// A copy of a shipped map without one key.
template <typename MapPtr> MapPtr Without(const MapPtr& map, int key) {
    // The pointer may be to a const map, so const is removed to allow Insert. The map passed in
    // stays as it was.
    auto copy = std::make_shared<std::remove_const_t<typename MapPtr::element_type>>();
    for (const auto& [rowKey, row] : *map) {
        if (rowKey != key) copy->Insert(rowKey, row);
    }
    return copy;
}

TEST_F(ShippedBalance, TablesABattleWouldMissAreRefused) {
    struct Case {
        const char* what;
        Varnel::TableSet tables;
        const char* message;
    };
    // Copies the set, then points one table elsewhere, so shipped keeps its own.
    Varnel::TableSet noUnit3 = shipped;
    noUnit3.UnitTable = Without(shipped.UnitTable, 3);
    Varnel::TableSet noStageRow = shipped;
    // Row 25 belongs to stage 2, which is left with 9 of its 10 rows.
    noStageRow.StageTable = Without(shipped.StageTable, 25);
    Varnel::TableSet noHero = shipped;
    noHero.ItemTable = Without(shipped.ItemTable, 11);
    Varnel::TableSet noItems = shipped;
    noItems.ItemTable = nullptr;
    const Case cases[] = {
        {"a monster without unit row", noUnit3, "unit row 3"},
        {"a stage one floor short", noStageRow, "stage 2 has 9 rows"},
        {"no hero", noHero, "hero"},
        {"no item table", noItems, "item table is not loaded"},
    };
    for (const Case& c : cases) {
        // Written as try and catch because EXPECT_THROW would check the type but not the message.
        // Getting past the call counts as a failure.
        try {
            BattleTables::FromTables(c.tables);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const SimError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                << c.what << ": " << error.what();
        }
    }
}

} // namespace
} // namespace GameServer::Sim
