// The arithmetic re-simulation against the battles fought frame by frame, on many random tables, stats
// and timings, under both orders of callbacks and routines within a frame; and the generous buff bound
// against buffs that begin or end in the middle of a run.
#include "FrameSteppedBattle.h"
#include "SimTestSupport.h"
#include "sim/InfinitySim.h"
#include "sim/StageSim.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace GameServer::Sim {
namespace {

using Testing::FightInfinityFrames;
using Testing::FightStageFrames;
using Testing::FrameSteppedSetup;

int Uniform(std::mt19937& random, int low, int high) {
    return std::uniform_int_distribution(low, high)(random);
}

// Short walks and attacks keep the frame-stepped fights quick; the structure is the same at any length.
struct RandomWorld {
    explicit RandomWorld(std::mt19937& random) : tables(MakeTables(random)), timing(MakeTiming(random)) {}

    static UnitSpec Unit(std::mt19937& random) {
        return UnitSpec{Uniform(random, 1, 6), Uniform(random, 0, 2) != 0};
    }

    static BattleTables MakeTables(std::mt19937& random) {
        std::array<BattleTables::Stage, BattleTables::kStageCount> stages;
        for (auto& stage : stages) {
            for (auto& floor : stage)
                floor = FloorSpec{Uniform(random, 0, 6), Uniform(random, 0, 30), Unit(random)};
        }
        std::vector<UnitSpec> tower;
        for (int i = 0; i < 19; ++i)
            tower.push_back(Unit(random));
        return BattleTables(stages, UnitSpec{11, Uniform(random, 0, 3) != 0}, std::move(tower));
    }

    static BattleTiming MakeTiming(std::mt19937& random) {
        BattleTiming timing;
        timing.walkFrames = Uniform(random, 1, 8);
        timing.defaultAttackFrames = Uniform(random, 1, 6);
        for (int key = 1; key <= 6; ++key) {
            if (Uniform(random, 0, 1)) timing.attackFrames[key] = Uniform(random, 1, 9);
        }
        if (Uniform(random, 0, 1)) timing.attackFrames[11] = Uniform(random, 1, 9);
        return timing;
    }

    // The frame-stepped fight takes its lag from the order itself; the arithmetic one is told it.
    FrameSteppedSetup Setup(bool callbacksFirst, HeroStats hero) {
        timing.turnEndLag = callbacksFirst ? 0 : 1;
        return FrameSteppedSetup{&tables, timing, callbacksFirst, [hero](std::int64_t) { return hero; }};
    }

    BattleTables tables;
    BattleTiming timing;
};

TEST(FrameStepped, StagesAgree) {
    std::mt19937 random(11);
    for (int i = 0; i < 120; ++i) {
        RandomWorld world(random);
        const HeroStats hero{Uniform(random, 1, 25), Uniform(random, 1, 150)};
        const bool callbacksFirst = i % 2 == 0;
        const FrameSteppedSetup setup = world.Setup(callbacksFirst, hero);
        const int stage = Uniform(random, 0, 4);
        const int mode = Uniform(random, 1, 3);
        const StageOutcome fast = SimulateStage(world.tables, stage, mode, hero, world.timing);
        const Testing::FrameSteppedResult stepped = FightStageFrames(setup, stage, mode);
        ASSERT_EQ(fast.floorsCleared, stepped.floorSent) << "case " << i;
        ASSERT_EQ(fast.heroHpLeft, stepped.heroHp) << "case " << i;
        ASSERT_EQ(fast.frames, stepped.sendFrame) << "case " << i;
    }
}

TEST(FrameStepped, TowerRunsAgree) {
    std::mt19937 random(12);
    for (int i = 0; i < 80; ++i) {
        RandomWorld world(random);
        const HeroStats hero{Uniform(random, 1, 12), Uniform(random, 1, 120)};
        const int start = Uniform(random, 0, 12);
        const FrameSteppedSetup setup = world.Setup(i % 2 == 0, hero);
        const InfinityReach reach = MaxInfinityFloor(start, hero);
        const FrameSpan span = InfinityFallFrames(world.tables, start, hero, world.timing);

        // The draws that make every monster turn quickest and slowest, then plain random draws.
        const auto monsters = world.tables.InfinityMonsters();
        auto drawOf = [&](bool quickest) {
            const auto best =
                std::min_element(monsters.begin(), monsters.end(), [&](const auto& a, const auto& b) {
                    const auto ta = world.timing.TurnFrames(a), tb = world.timing.TurnFrames(b);
                    return quickest ? ta < tb : ta > tb;
                });
            const int index = static_cast<int>(best - monsters.begin());
            const int r = index < 10 ? index + 1 : index + 2;
            return [r] { return r; };
        };
        const auto quick = FightInfinityFrames(setup, start, drawOf(true));
        const auto slow = FightInfinityFrames(setup, start, drawOf(false));
        std::mt19937 draws(static_cast<unsigned>(i));
        const auto mixed = FightInfinityFrames(setup, start, [&draws] { return Uniform(draws, 1, 20); });

        for (const auto& run : {quick, slow, mixed})
            ASSERT_EQ(run.floorSent, reach.lastFloor) << "case " << i;
        ASSERT_EQ(quick.sendFrame, span.fewest) << "case " << i;
        ASSERT_EQ(slow.sendFrame, span.most) << "case " << i;
        ASSERT_GE(mixed.sendFrame, span.fewest);
        ASSERT_LE(mixed.sendFrame, span.most);

        // Stopped as soon as some floor of the climb is under way.
        const int stopAt = Uniform(random, start, reach.lastFloor);
        const auto stopped = FightInfinityFrames(setup, start, drawOf(true), stopAt);
        ASSERT_EQ(stopped.floorSent, stopAt);
        ASSERT_EQ(stopped.sendFrame, InfinityEarliestEnd(world.tables, start, stopAt, hero, world.timing))
            << "case " << i;
    }
}

TEST(FrameStepped, RealLengthsAgree) {
    // The shipped lengths (1.0 s walks, a 0.5 s attack) on a few fights.
    std::mt19937 random(13);
    for (int i = 0; i < 4; ++i) {
        RandomWorld world(random);
        world.timing = BattleTiming{};
        const HeroStats hero{Uniform(random, 3, 25), Uniform(random, 20, 150)};
        const FrameSteppedSetup setup = world.Setup(i % 2 == 0, hero);
        const StageOutcome fast = SimulateStage(world.tables, i, 1, hero, world.timing);
        const auto stepped = FightStageFrames(setup, i, 1);
        EXPECT_EQ(fast.floorsCleared, stepped.floorSent);
        EXPECT_EQ(fast.frames, stepped.sendFrame);
    }
}

// Buffs that switch on or off mid-run, as the shop tab and the buff countdown allow during a battle:
// the run never does better than with both buffs counted for the whole run, and never worse than
// with neither.
TEST(FrameStepped, GenerousBuffsBoundEveryMix) {
    std::mt19937 random(14);
    int buffMattered = 0;
    for (int i = 0; i < 120; ++i) {
        RandomWorld world(random);
        const HeroBuild plain{Gear{Uniform(random, 0, 10), Uniform(random, 0, 3)},
                              Gear{Uniform(random, 0, 40), Uniform(random, 0, 3)}, Uniform(random, 0, 5),
                              Uniform(random, 0, 20)};
        HeroBuild buffed = plain;
        buffed.atkBuff = buffed.hpBuff = true;
        const HeroStats low = ComputeHeroStats(plain);
        const HeroStats high = ComputeHeroStats(buffed);
        // Each buff live over one random stretch of frames.
        const std::int64_t atkFrom = Uniform(random, 0, 4000), atkTo = atkFrom + Uniform(random, 0, 4000);
        const std::int64_t hpFrom = Uniform(random, 0, 200), hpTo = hpFrom + Uniform(random, 0, 4000);
        FrameSteppedSetup setup = world.Setup(true, low);
        setup.hero = [=](std::int64_t frame) {
            HeroBuild now = plain;
            now.atkBuff = frame >= atkFrom && frame < atkTo;
            now.hpBuff = frame >= hpFrom && frame < hpTo;
            return ComputeHeroStats(now);
        };
        const int stage = Uniform(random, 0, 4);
        const int mode = Uniform(random, 1, 3);
        const int mixedStage = FightStageFrames(setup, stage, mode).floorSent;
        const int highStage = SimulateStage(world.tables, stage, mode, high, world.timing).floorsCleared;
        ASSERT_LE(mixedStage, highStage) << "case " << i;
        ASSERT_GE(mixedStage, SimulateStage(world.tables, stage, mode, low, world.timing).floorsCleared);
        if (highStage > SimulateStage(world.tables, stage, mode, low, world.timing).floorsCleared)
            ++buffMattered;

        const int start = Uniform(random, 0, 8);
        const int mixedTower =
            FightInfinityFrames(setup, start, [&random] { return Uniform(random, 1, 20); }).floorSent;
        ASSERT_LE(mixedTower, MaxInfinityFloor(start, high).lastFloor) << "case " << i;
        ASSERT_GE(mixedTower, MaxInfinityFloor(start, low).lastFloor);
    }
    // Otherwise the bound was never put to the test.
    EXPECT_GT(buffMattered, 20);
}

} // namespace
} // namespace GameServer::Sim
