// One floor's fight by hand: who falls on which strike, ties, and the tower's monster formulas; and the
// hero's stats from equipment, levels and buffs.
#include "sim/FloorFight.h"

#include "sim/HeroStats.h"

#include <gtest/gtest.h>

namespace GameServer::Sim {
namespace {

// One row serves both fight tests. The cases name the fields in declaration order, as designated
// initializers require, so reordering these members stops the cases from compiling.
struct FightCase {
    const char* what;
    // The four inputs share one type, so two swapped in a call would still compile.
    std::int64_t heroHp, heroAtk, monsterHp, monsterAtk;
    bool heroWon;
    // The turns count blows struck by each side. heroHpLeft is what remains after the last blow
    // and may be negative.
    std::int64_t heroTurns, monsterTurns, heroHpLeft;
};

// The hero strikes first, so a win in n blows costs n - 1 answers: 30 hit points against blows of
// 10 take three blows, the two answers of 4 take 8, and a hero of 9 is left with 1. With 8 the
// second answer leaves 0, the hero has fallen, and the third blow is never struck.
TEST(FloorFight, StageFloorsByHand) {
    const FightCase cases[] = {
        {.what = "a monster without hit points is never struck",
         .heroHp = 5,
         .heroAtk = 3,
         .monsterHp = 0,
         .monsterAtk = 99,
         .heroWon = true,
         .heroTurns = 0,
         .monsterTurns = 0,
         .heroHpLeft = 5},
        {.what = "an exact kill: three blows of 10 on 30, two blows back",
         .heroHp = 9,
         .heroAtk = 10,
         .monsterHp = 30,
         .monsterAtk = 4,
         .heroWon = true,
         .heroTurns = 3,
         .monsterTurns = 2,
         .heroHpLeft = 1},
        {.what = "hit points worn to exactly 0 count as fallen",
         .heroHp = 8,
         .heroAtk = 10,
         .monsterHp = 30,
         .monsterAtk = 4,
         .heroWon = false,
         .heroTurns = 2,
         .monsterTurns = 2,
         .heroHpLeft = 0},
        {.what = "one blow kills, so the monster never strikes",
         .heroHp = 1,
         .heroAtk = 10,
         .monsterHp = 10,
         .monsterAtk = 1000,
         .heroWon = true,
         .heroTurns = 1,
         .monsterTurns = 0,
         .heroHpLeft = 1},
        {.what = "one point short of a kill costs a blow",
         .heroHp = 5,
         .heroAtk = 10,
         .monsterHp = 11,
         .monsterAtk = 4,
         .heroWon = true,
         .heroTurns = 2,
         .monsterTurns = 1,
         .heroHpLeft = 1},
        {.what = "overkill on the hero leaves it below 0",
         .heroHp = 5,
         .heroAtk = 1,
         .monsterHp = 10,
         .monsterAtk = 7,
         .heroWon = false,
         .heroTurns = 1,
         .monsterTurns = 1,
         .heroHpLeft = -2},
        {.what = "a harmless monster only delays",
         .heroHp = 3,
         .heroAtk = 1,
         .monsterHp = 50,
         .monsterAtk = 0,
         .heroWon = true,
         .heroTurns = 50,
         .monsterTurns = 49,
         .heroHpLeft = 3},
    };
    for (const FightCase& c : cases) {
        // Hit points come before attack here, while HeroStats lists attack first.
        const FloorFight fight = FightStageFloor(c.heroHp, c.heroAtk, c.monsterHp, c.monsterAtk);
        EXPECT_EQ(fight.heroWon, c.heroWon) << c.what;
        EXPECT_EQ(fight.heroTurns, c.heroTurns) << c.what;
        EXPECT_EQ(fight.monsterTurns, c.monsterTurns) << c.what;
        // The remainder is not clamped at 0: 5 hit points against one blow of 7 must give -2.
        EXPECT_EQ(fight.heroHpLeft, c.heroHpLeft) << c.what;
    }
}

// The tower differs from a stage on a monster with 0 hit points: here the hero still strikes once,
// so heroTurns is 1 where the stage fight gives 0. The order of blows is otherwise alike.
TEST(FloorFight, TowerFloorsByHand) {
    // The monsters' stats are written out instead of taken from the growth formulas, so a wrong
    // formula fails TowerMonsterGrowth and not this test.
    const FightCase cases[] = {
        {.what = "floor 0: the hero strikes once at a monster with no hit points",
         .heroHp = 1,
         .heroAtk = 1,
         .monsterHp = 0,
         .monsterAtk = 0,
         .heroWon = true,
         .heroTurns = 1,
         .monsterTurns = 0,
         .heroHpLeft = 1},
        {.what = "floor 5 (6 and 6): two blows needed, the first answer kills",
         .heroHp = 6,
         .heroAtk = 3,
         .monsterHp = 6,
         .monsterAtk = 6,
         .heroWon = false,
         .heroTurns = 1,
         .monsterTurns = 1,
         .heroHpLeft = 0},
        {.what = "floor 5 with one hit point more survives",
         .heroHp = 7,
         .heroAtk = 3,
         .monsterHp = 6,
         .monsterAtk = 6,
         .heroWon = true,
         .heroTurns = 2,
         .monsterTurns = 1,
         .heroHpLeft = 1},
        {.what = "floor 10 (14 and 15) with a one-blow hero",
         .heroHp = 1,
         .heroAtk = 14,
         .monsterHp = 14,
         .monsterAtk = 15,
         .heroWon = true,
         .heroTurns = 1,
         .monsterTurns = 0,
         .heroHpLeft = 1},
    };
    for (const FightCase& c : cases) {
        // The fight knows nothing of floor numbers; it gets the monster's stats alone.
        const FloorFight fight = FightInfinityFloor(c.heroHp, c.heroAtk, c.monsterHp, c.monsterAtk);
        EXPECT_EQ(fight.heroWon, c.heroWon) << c.what;
        EXPECT_EQ(fight.heroTurns, c.heroTurns) << c.what;
        EXPECT_EQ(fight.monsterTurns, c.monsterTurns) << c.what;
        EXPECT_EQ(fight.heroHpLeft, c.heroHpLeft) << c.what;
    }
}

// Checks the monster's stats at hand-picked floors, then at the highest floor, where the numbers
// are largest.
TEST(FloorFight, TowerMonsterGrowth) {
    struct Case {
        int floor, hp, atk;
    };
    // Ties go to even: 6.5 -> 6 on floor 5, 13.5 -> 14 on floor 10.
    const Case cases[] = {{0, 0, 0}, {1, 1, 1}, {5, 6, 6}, {10, 14, 15}, {20, 28, 36}, {100, 140, 251}};
    // Floors 5 and 10 pin the rounding of hit points together: half up would give 7 on floor 5,
    // and cutting off the fraction would give 13 on floor 10.
    for (const Case& c : cases) {
        EXPECT_EQ(InfinityMonsterHP(c.floor), c.hp) << c.floor;
        EXPECT_EQ(InfinityMonsterATK(c.floor), c.atk) << c.floor;
    }
    // Where the platform's powf lands on the far side of an integer, the nearest float does not.
    EXPECT_EQ(InfinityMonsterATK(62406), 567899);
    // The powf result depends on the platform, so no exact value is expected, only that it does
    // not fall below the exact rule's.
    EXPECT_GE(InfinityMonsterATKPowf(62406), InfinityMonsterATK(62406));
    EXPECT_EQ(InfinityMonsterHP(kMaxInfinityFloor), 70'000'000);
    // Attack outgrows hit points (251 against 140 on floor 100), so it is the stat that comes
    // nearest to the limit of a signed 32-bit integer.
    EXPECT_LT(InfinityMonsterATK(kMaxInfinityFloor), 2'147'483'647);
}

// A stat is 1 plus the gear's row value, the gear's level and the hero's own level: 1 + 10 + 3 + 4
// = 18. A buff doubles that sum to 36, but only with gear in the matching slot; without a weapon,
// level 4 stays at 1 + 4 = 5.
TEST(HeroStatsRule, EquipmentLevelsAndBuffs) {
    struct Case {
        const char* what;
        // Filled by position: weapon, armour, attack level, hit point level, attack buff, hit
        // point buff.
        HeroBuild build;
        HeroStats stats;
    };
    const Case cases[] = {
        {"a buff does not double a hero without weapon", {{}, {}, 4, 0, true, true}, {5, 1}},
        {"weapon row 10 at level 3 with atk level 4", {Gear{10, 3}, {}, 4, 0, false, false}, {18, 1}},
        {"the same, buffed", {Gear{10, 3}, {}, 4, 0, true, false}, {36, 1}},
        {"armour row 50 at level 2, hp level 1, buffed", {{}, Gear{50, 2}, 0, 1, false, true}, {1, 108}},
        {"starter gear (D weapon 3, D armour 10)", {Gear{3, 0}, Gear{10, 0}, 0, 0, false, false}, {4, 11}},
        {"saturates instead of wrapping",
         {Gear{2'000'000'000, 2'000'000'000}, {}, 0, 0, true, false},
         {2'147'483'647, 1}},
    };
    // Both stats are compared at once, so a weapon that leaked into the hit points would fail here
    // too.
    for (const Case& c : cases)
        EXPECT_EQ(ComputeHeroStats(c.build), c.stats) << c.what;
}

} // namespace
} // namespace GameServer::Sim
