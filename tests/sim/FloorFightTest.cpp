// One floor's fight by hand: who falls on which strike, ties, and the tower's monster formulas; and the
// hero's stats from equipment, levels and buffs.
#include "sim/FloorFight.h"

#include "sim/HeroStats.h"

#include <gtest/gtest.h>

namespace GameServer::Sim {
namespace {

// Pins one-floor fights, tower monster growth and hero stats to values worked out by hand. Both
// fight tests share this row type, with the hero striking first, but they differ on a monster
// without hit points: the stage fight counts no hero turn, the tower fight counts one. A monster
// that falls to a blow has struck once less than the hero; when the hero falls, both have struck
// equally often.
struct FightCase {
    const char* what;
    std::int64_t heroHp, heroAtk, monsterHp, monsterAtk;
    bool heroWon;
    std::int64_t heroTurns, monsterTurns, heroHpLeft;
};

// The hit points left are heroHp - monsterTurns * monsterAtk, not cut off at 0. In the exact kill
// the monster goes 30, 20, 10, 0 and the hero 9, 5, 1; starting from 8 the hero is at 0 before its
// third blow.
TEST(FloorFight, StageFloorsByHand) {
    const FightCase cases[] = {
        {"a monster without hit points is never struck", 5, 3, 0, 99, true, 0, 0, 5},
        {"an exact kill: three blows of 10 on 30, two blows back", 9, 10, 30, 4, true, 3, 2, 1},
        {"hit points worn to exactly 0 count as fallen", 8, 10, 30, 4, false, 2, 2, 0},
        {"one blow kills, so the monster never strikes", 1, 10, 10, 1000, true, 1, 0, 1},
        {"one point short of a kill costs a blow", 5, 10, 11, 4, true, 2, 1, 1},
        {"overkill on the hero leaves it below 0", 5, 1, 10, 7, false, 1, 1, -2},
        {"a harmless monster only delays", 3, 1, 50, 0, true, 50, 49, 3},
    };
    for (const FightCase& c : cases) {
        const FloorFight fight = FightStageFloor(c.heroHp, c.heroAtk, c.monsterHp, c.monsterAtk);
        EXPECT_EQ(fight.heroWon, c.heroWon) << c.what;
        EXPECT_EQ(fight.heroTurns, c.heroTurns) << c.what;
        EXPECT_EQ(fight.monsterTurns, c.monsterTurns) << c.what;
        EXPECT_EQ(fight.heroHpLeft, c.heroHpLeft) << c.what;
    }
}

// The monster values for floors 0, 5 and 10 are those TowerMonsterGrowth expects. On floor 5 a
// blow of 3 leaves 3 of 6, and the answer of 6 decides between 6 and 7 hit points.
TEST(FloorFight, TowerFloorsByHand) {
    const FightCase cases[] = {
        {"floor 0: the hero strikes once at a monster with no hit points", 1, 1, 0, 0, true, 1, 0, 1},
        {"floor 5 (6 and 6): two blows needed, the first answer kills", 6, 3, 6, 6, false, 1, 1, 0},
        {"floor 5 with one hit point more survives", 7, 3, 6, 6, true, 2, 1, 1},
        {"floor 10 (14 and 15) with a one-blow hero", 1, 14, 14, 15, true, 1, 0, 1},
    };
    for (const FightCase& c : cases) {
        const FloorFight fight = FightInfinityFloor(c.heroHp, c.heroAtk, c.monsterHp, c.monsterAtk);
        EXPECT_EQ(fight.heroWon, c.heroWon) << c.what;
        EXPECT_EQ(fight.heroTurns, c.heroTurns) << c.what;
        EXPECT_EQ(fight.monsterTurns, c.monsterTurns) << c.what;
        EXPECT_EQ(fight.heroHpLeft, c.heroHpLeft) << c.what;
    }
}

TEST(FloorFight, TowerMonsterGrowth) {
    struct Case {
        int floor, hp, atk;
    };
    // Ties go to even: 6.5 -> 6 on floor 5, 13.5 -> 14 on floor 10.
    const Case cases[] = {{0, 0, 0}, {1, 1, 1}, {5, 6, 6}, {10, 14, 15}, {20, 28, 36}, {100, 140, 251}};
    for (const Case& c : cases) {
        EXPECT_EQ(InfinityMonsterHP(c.floor), c.hp) << c.floor;
        EXPECT_EQ(InfinityMonsterATK(c.floor), c.atk) << c.floor;
    }
    // Where the platform's powf lands on the far side of an integer, the nearest float does not.
    EXPECT_EQ(InfinityMonsterATK(62406), 567899);
    // Not an exact value, because the result of powf depends on the platform's library.
    EXPECT_GE(InfinityMonsterATKPowf(62406), InfinityMonsterATK(62406));
    EXPECT_EQ(InfinityMonsterHP(kMaxInfinityFloor), 70'000'000);
    // Strictly below the 32-bit maximum, so a result clamped to it would fail too.
    EXPECT_LT(InfinityMonsterATK(kMaxInfinityFloor), 2'147'483'647);
}

// Stats are attack, then hit points. Each is 1 + gear row + gear level + stat level, doubled by
// its buff only when the gear is there: 1 + 10 + 3 + 4 = 18, buffed 36; 1 + 50 + 2 + 1 = 54,
// buffed 108.
TEST(HeroStatsRule, EquipmentLevelsAndBuffs) {
    struct Case {
        const char* what;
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
    for (const Case& c : cases)
        EXPECT_EQ(ComputeHeroStats(c.build), c.stats) << c.what;
}

} // namespace
} // namespace GameServer::Sim
