// The tower's reach: the search agrees with climbing floor by floor, the bound refuses one floor more,
// and the timeline of a run to its fall or to an early stop.
#include "sim/InfinitySim.h"

#include "SimTestSupport.h"
#include "sim/FloorFight.h"
#include "sim/SimError.h"

#include <gtest/gtest.h>
#include <random>

namespace GameServer::Sim {
namespace {

// Climbing the way the loop does: the first floor from the start the hero does not win.
int ClimbUntilFall(int startFloor, HeroStats hero) {
    for (int floor = startFloor;; ++floor) {
        if (!FightInfinityFloor(hero.hp, hero.atk, InfinityMonsterHP(floor), InfinityMonsterATK(floor))
                 .heroWon) {
            return floor;
        }
    }
}

TEST(InfinitySim, ReachByHand) {
    // atk 1, hp 1: floor 0 falls to the first strike, floor 1 (1 hit point) too, floor 2 has 2 hit
    // points and answers the first strike with a blow of 2.
    EXPECT_EQ(MaxInfinityFloor(0, {1, 1}).lastFloor, 2);
    // Starting above the fall: the run ends on its first floor.
    EXPECT_EQ(MaxInfinityFloor(40, {1, 1}).lastFloor, 40);
    // A one-blow hero never suffers a blow until the monster outgrows its attack: atk 14 kills floor 10
    // (14 hit points) at once; floor 11 (15) answers with 17, floor 11 is the fall at 17 hit points.
    EXPECT_EQ(MaxInfinityFloor(1, {14, 17}).lastFloor, 11);
    EXPECT_EQ(MaxInfinityFloor(1, {14, 18}).lastFloor, ClimbUntilFall(1, {14, 18}));
}

TEST(InfinitySim, SearchAgreesWithTheClimb) {
    std::mt19937 random(7);
    for (int i = 0; i < 300; ++i) {
        const HeroStats hero{std::uniform_int_distribution(1, 400)(random),
                             std::uniform_int_distribution(1, 5000)(random)};
        const int start = std::uniform_int_distribution(0, 300)(random);
        const InfinityReach reach = MaxInfinityFloor(start, hero);
        ASSERT_FALSE(reach.unbounded);
        ASSERT_EQ(reach.lastFloor, ClimbUntilFall(start, hero))
            << hero.atk << "/" << hero.hp << " from " << start;
    }
}

TEST(InfinitySim, TheBoundRefusesOneFloorMore) {
    const HeroStats hero{25, 300};
    const InfinityReach reach = MaxInfinityFloor(5, hero);
    const BattleTables tables = Testing::MakeTables(Testing::UniformStage({1, 1, {1, true}}));
    EXPECT_TRUE(InfinityEarliestEnd(tables, 5, reach.lastFloor, hero).has_value());
    EXPECT_FALSE(InfinityEarliestEnd(tables, 5, reach.lastFloor + 1, hero).has_value());
    EXPECT_FALSE(InfinityEarliestEnd(tables, 5, 4, hero).has_value());
    // A stronger hero reaches further: the outcome grows with either stat.
    EXPECT_GT(MaxInfinityFloor(5, {50, 300}).lastFloor, reach.lastFloor);
    EXPECT_GT(MaxInfinityFloor(5, {25, 600}).lastFloor, reach.lastFloor);
}

TEST(InfinitySim, UnboundedHeroAndRefusedArguments) {
    const HeroStats titan{2'000'000'000, 2'000'000'000};
    const InfinityReach reach = MaxInfinityFloor(0, titan);
    EXPECT_TRUE(reach.unbounded);
    EXPECT_EQ(reach.lastFloor, kMaxInfinityFloor);
    const BattleTables tables = Testing::MakeTables(Testing::UniformStage({1, 1, {1, true}}));
    EXPECT_THROW(InfinityFallFrames(tables, 0, titan), SimError);
    EXPECT_THROW(MaxInfinityFloor(-1, {1, 1}), SimError);
    EXPECT_THROW(MaxInfinityFloor(kMaxInfinityFloor + 1, {1, 1}), SimError);
    EXPECT_THROW(MaxInfinityFloor(0, {0, 1}), SimError);
}

TEST(InfinitySim, FramesByHand) {
    // One kind of monster, walking: hero and monster turns are 1 + 60 + 30 + 60 = 151 frames.
    const BattleTables tables = Testing::MakeTables(Testing::UniformStage({1, 1, {1, true}}));
    // atk 1, hp 1 from floor 0: floor 0 and 1 fall to one strike each, floor 2 takes the hero's strike
    // and its answer. Each floor also has begin-floor's and the battle's frame and end-floor's 60.
    const FrameSpan fall = InfinityFallFrames(tables, 0, {1, 1});
    EXPECT_EQ(fall.fewest, 1 + 2 * (2 + 151 + 60) + (2 + 2 * 151 + 60) + 1);
    EXPECT_EQ(fall.most, fall.fewest);
    // Stopped at once on the start floor: begin-stage's frame and end-stage's frame.
    EXPECT_EQ(InfinityEarliestEnd(tables, 0, 0, {1, 1}), 2);
    // Stopped as soon as floor 2 is under way: right after floor 1's advance.
    EXPECT_EQ(InfinityEarliestEnd(tables, 0, 2, {1, 1}), 1 + (2 + 151 + 60) + (2 + 151) + 1);

    // A tower of one walking and one standing monster: the quickest run draws the standing one.
    const BattleTables mixed =
        Testing::MakeTables(Testing::UniformStage({1, 1, {1, true}}), {11, true}, {{1, true}, {2, false}});
    const FrameSpan span = InfinityFallFrames(mixed, 0, {1, 1});
    EXPECT_EQ(span.most, fall.most);
    EXPECT_EQ(span.fewest, fall.fewest - 60); // the one monster turn of the run skips its walk up
}

} // namespace
} // namespace GameServer::Sim
