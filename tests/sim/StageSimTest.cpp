// Stage battles whose outcome and timeline follow by hand from the loop: deaths, carried hit points,
// the mode multiplier, boss floors, and refused arguments.
#include "sim/StageSim.h"

#include "SimTestSupport.h"
#include "sim/SimError.h"

#include <gtest/gtest.h>

namespace GameServer::Sim {
namespace {

using Testing::MakeTables;
using Testing::UniformStage;

TEST(StageSim, OutcomesByHand) {
    struct Case {
        const char* what;
        FloorSpec floor; // every floor alike
        int mode;
        HeroStats hero;
        int floorsCleared;
        int heroHpLeft;
    };
    const Case cases[] = {
        {"one blow a floor: the monsters never strike", {100, 10, {1, true}}, 1, {10, 5}, 10, 5},
        {"the first floor's answer kills: floor 0 is sent", {5, 20, {1, true}}, 1, {10, 5}, 0, 0},
        // Each floor costs one blow of 3 and hit points carry over: 30 leave 3 for the last floor, 31
        // leave 4.
        {"hit points run out on the last floor", {3, 20, {1, true}}, 1, {10, 30}, 9, 0},
        {"one hit point more clears the stage", {3, 20, {1, true}}, 1, {10, 31}, 10, 1},
        // Hard: row atk 4 and hp 30 become 90 hit points and blows of 12.
        {"Easy: hp 30 falls to one blow of 30", {4, 30, {1, true}}, 1, {30, 24}, 10, 24},
        {"Hard: 90 hit points take three blows, two of 12 fell the hero",
         {4, 30, {1, true}},
         3,
         {30, 24},
         0,
         0},
        {"Normal: 60 take two blows, one of 8 a floor", {4, 30, {1, true}}, 2, {30, 81}, 10, 1},
    };
    for (const Case& c : cases) {
        const StageOutcome outcome = SimulateStage(MakeTables(UniformStage(c.floor)), 0, c.mode, c.hero);
        EXPECT_EQ(outcome.floorsCleared, c.floorsCleared) << c.what;
        EXPECT_EQ(outcome.heroSurvived, c.floorsCleared == 10) << c.what;
        EXPECT_EQ(outcome.heroHpLeft, c.heroHpLeft) << c.what;
    }
}

TEST(StageSim, FramesOfAFullClear) {
    // Walk 60, "Attack" 30, the loop going on in the frame of arrival: a hero turn is 1 + 60 + 30 + 60.
    // Each floor: begin-floor 1, battle 1, one hero turn, end-floor 60; floors 5 and 10 add the boss
    // production's 60; begin-stage and end-stage one frame each.
    const BattleTables tables = MakeTables(UniformStage({100, 10, {1, true}}));
    const StageOutcome outcome = SimulateStage(tables, 2, 1, {10, 5});
    EXPECT_EQ(outcome.frames, 1 + 10 * (1 + 1 + 151 + 60) + 2 * 60 + 1);

    // A monster that strikes from where it stands skips its walk up, not its walk home.
    BattleTiming timing;
    timing.attackFrames = {{11, 20}, {7, 45}};
    const BattleTables kiting = MakeTables(UniformStage({1, 15, {7, false}}));
    const StageOutcome slow = SimulateStage(kiting, 0, 1, {10, 100}, timing);
    ASSERT_EQ(slow.floorsCleared, 10);
    const int heroTurn = 1 + 60 + 20 + 60;
    const int monsterTurn = 1 + 45 + 60;
    EXPECT_EQ(slow.frames, 1 + 10 * (1 + 1 + 2 * heroTurn + monsterTurn + 60) + 2 * 60 + 1);
}

TEST(StageSim, FloorsComeFromTheirOwnStage) {
    std::array<BattleTables::Stage, BattleTables::kStageCount> stages;
    for (int s = 0; s < BattleTables::kStageCount; ++s)
        stages[s] = UniformStage({1, 10 * (s + 1), {1, true}});
    const BattleTables tables(stages, {11, true}, {{1, true}});
    // A hero of atk 20 and 4 hit points: stage s needs ceil(10(s+1) / 20) blows, so stages 0 and 1 fall
    // in one blow each floor and stage 2 on costs one hit point per floor.
    EXPECT_EQ(SimulateStage(tables, 1, 1, {20, 4}).floorsCleared, 10);
    EXPECT_EQ(SimulateStage(tables, 2, 1, {20, 4}).floorsCleared, 3);
    EXPECT_EQ(SimulateStage(tables, 4, 1, {20, 4}).floorsCleared, 1);
}

TEST(StageSim, RefusesWhatNoClientFights) {
    const BattleTables tables = MakeTables(UniformStage({1, 1, {1, true}}));
    EXPECT_THROW(SimulateStage(tables, 5, 1, {1, 1}), SimError);
    EXPECT_THROW(SimulateStage(tables, -1, 1, {1, 1}), SimError);
    EXPECT_THROW(SimulateStage(tables, 0, 0, {1, 1}), SimError);
    EXPECT_THROW(SimulateStage(tables, 0, 4, {1, 1}), SimError);
    EXPECT_THROW(SimulateStage(tables, 0, 1, {0, 1}), SimError);
    EXPECT_THROW(SimulateStage(tables, 0, 1, {1, -3}), SimError);
    BattleTiming timing;
    timing.attackFrames = {{1, 0}};
    EXPECT_THROW(SimulateStage(tables, 0, 1, {1, 1}, timing), SimError);
    EXPECT_THROW(MakeTables(UniformStage({-1, 1, {1, true}})), SimError);
    EXPECT_THROW(MakeTables(UniformStage({1, BattleTables::kMaxRowStat + 1, {1, true}})), SimError);
    EXPECT_THROW(MakeTables(UniformStage({1, 1, {1, true}}), {11, true}, {}), SimError);
}

TEST(StageSim, StageIndexOfTheEventsStageNumber) {
    EXPECT_EQ(StageIndexOf(0), 0);
    EXPECT_EQ(StageIndexOf(9), 4); // Stage5 in Normal
    EXPECT_EQ(StageIndexOf(12), 2);
}

} // namespace
} // namespace GameServer::Sim
