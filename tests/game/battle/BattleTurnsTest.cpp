// The floor fight the stage loop and the tower share, and the three checks in which they differ.
#include "game/battle/BattleTurns.h"

#include "BattleFixture.h"
#include "game/battle/UnitController.h"
#include "tables/TableManager.h"

#include <limits>

namespace Varnel::Testing {
namespace {

// One row of the fight table: the rules and hit points a fight starts with, then how many turns
// each side is expected to take before it ends.
struct TurnCase {
    const char* name;
    TurnRules rules;
    int heroHp;
    int monsterHp;
    int heroTurns;
    int monsterTurns;
};

// Runs the one test body below for each row, with a new fixture, and so a new field, for each.
class BattleTurns : public BattleTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(BattleTurns, TakeTheTurnsTheirRulesAllow) {
    const TurnCase& c = GetParam();
    Build({.atkLevel = 4, .hpLevel = 9});
    // The unit gets its own copy of table row 1, so nothing done to its data can reach the shared
    // table.
    field.enemy->unitData.SetValue(
        std::make_shared<ItemTable::Data>(*TableManager::Instance().ItemTable->Get(1)));
    field.enemy->SetVisible(true);
    // Hit points go in after the build and the unit data, so the fight starts from the row's
    // numbers, a side already at 0 included.
    field.hero->SetHP(c.heroHp);
    field.enemy->SetHP(c.monsterHp);

    int monsterTurns = 0;
    bool done = false;
    // Everything the coroutine uses comes in as a parameter, since parameters are kept in its
    // frame while captures would stay in the lambda object. The flag is set only once CoBattle has
    // run to its end.
    auto fight = [](UnitController* hero, UnitController* enemy, std::function<int()> blow, TurnRules rules,
                    bool* finished) -> Core::Routine {
        co_await Core::Run(CoBattle(hero, enemy, std::move(blow), rules));
        *finished = true;
    };
    field.battle->StartRoutine(fight(
        field.hero, field.enemy,
        [&] {
            // The blow doubles as the counter of monster turns, and its fixed 5 is what the hit
            // point check at the end multiplies.
            ++monsterTurns;
            return 5;
        },
        c.rules, &done));
    int heroTurns = 0;
    bool wasTurn = false;
    ASSERT_TRUE(RunUntil([&] {
        // IsTurn can stay set over many frames, so only a change from false to true counts as a
        // new turn.
        if (field.hero->IsTurn && !wasTurn) ++heroTurns;
        wasTurn = field.hero->IsTurn;
        return done;
    }));
    EXPECT_EQ(heroTurns, c.heroTurns);
    EXPECT_EQ(monsterTurns, c.monsterTurns);
    // For the tower row with the hero down this is 0 - 5 * 1 = -5: hit points are expected to go
    // below zero, not stop there.
    EXPECT_EQ(field.hero->hp, c.heroHp - 5 * c.monsterTurns);
}

// The rows come in pairs with equal hit points and different rules, so a difference in turns
// within a pair comes from the rules alone.
INSTANTIATE_TEST_SUITE_P(StageAndTower, BattleTurns,
                         ::testing::Values(TurnCase{.name = "StageLeavesAFallenMonsterAlone",
                                                    .rules = kStageTurns,
                                                    .heroHp = 100,
                                                    .monsterHp = 0,
                                                    .heroTurns = 0,
                                                    .monsterTurns = 0},
                                           TurnCase{.name = "TowerStrikesAFallenMonsterOnce",
                                                    .rules = kTowerTurns,
                                                    .heroHp = 100,
                                                    .monsterHp = 0,
                                                    .heroTurns = 1,
                                                    .monsterTurns = 0},
                                           TurnCase{.name = "StageEndsWithAHeroDownAfterItsTurn",
                                                    .rules = kStageTurns,
                                                    .heroHp = 0,
                                                    .monsterHp = 1000,
                                                    .heroTurns = 1,
                                                    .monsterTurns = 0},
                                           TurnCase{.name = "TowerGivesTheMonsterItsTurnOverAHeroDown",
                                                    .rules = kTowerTurns,
                                                    .heroHp = 0,
                                                    .monsterHp = 1000,
                                                    .heroTurns = 1,
                                                    .monsterTurns = 1}),
                         [](const ::testing::TestParamInfo<TurnCase>& param) {
                             // GoogleTest builds the test's name from this, so row names must be
                             // unique and free of spaces and punctuation.
                             return std::string(param.param.name);
                         });

// The stage moves on whenever the hero stands; the tower only over a fallen monster.
TEST_F(BattleTest, TheFloorAdvancesAsEachLoopsRulesSay) {
    Build();
    UnitController& hero = *field.hero;
    UnitController& enemy = *field.enemy;
    hero.SetHP(10);
    enemy.SetHP(3);
    EXPECT_EQ(FloorAfterFight(4, hero, enemy, kStageTurns), 5);
    EXPECT_EQ(FloorAfterFight(4, hero, enemy, kTowerTurns), 4);
    enemy.SetHP(0);
    EXPECT_EQ(FloorAfterFight(4, hero, enemy, kStageTurns), 5);
    EXPECT_EQ(FloorAfterFight(4, hero, enemy, kTowerTurns), 5);
    // At the largest int the floor stays put, as adding one would overflow.
    EXPECT_EQ(FloorAfterFight(std::numeric_limits<int>::max(), hero, enemy, kTowerTurns),
              std::numeric_limits<int>::max());
    // The monster is still at 0 here, so a fallen hero holds the floor at 4 even over a fallen
    // monster.
    hero.SetHP(0);
    EXPECT_EQ(FloorAfterFight(4, hero, enemy, kStageTurns), 4);
    EXPECT_EQ(FloorAfterFight(4, hero, enemy, kTowerTurns), 4);
}

} // namespace
} // namespace Varnel::Testing
