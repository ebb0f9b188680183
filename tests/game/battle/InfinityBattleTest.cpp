// The tower loop on the virtual clock: the monsters' numbers, hit points restored every floor, stopping
// a run, floor 0, the same monster twice, refused double starts and the result's floor.
#include "BattleFixture.h"
#include "engine/ui/Text.h"
#include "game/battle/InfinityController.h"
#include "game/battle/InfinityStageResultUI.h"
#include "game/battle/UnitController.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "game/state/ItemTableGameRules.h"
#include "sim/BattleTables.h"
#include "sim/InfinitySim.h"
#include "tables/TableManager.h"

#include <map>

namespace Varnel::Testing {
namespace {

using Web::ScriptedBackend;

// The expected values are not plain multiples of the floor: floor 10 gives 14 hit points, yet
// floor 5 gives 6 and not 7. A change of rounding or of the order of the float operations can
// therefore show up here.
TEST(InfinityMonster, HitPointsAndBlowsInSinglePrecision) {
    struct Case {
        int floor, hp, atk;
    };
    for (const Case c : {Case{1, 1, 1}, Case{5, 6, 6}, Case{10, 14, 15}, Case{20, 28, 36},
                         Case{100, 140, 251}, Case{0, 0, 0}}) {
        SCOPED_TRACE("floor " + std::to_string(c.floor));
        EXPECT_EQ(InfinityController::MonsterHP(c.floor), c.hp);
        EXPECT_EQ(InfinityController::MonsterATK(c.floor), c.atk);
    }
    EXPECT_GT(InfinityController::MonsterATK(2'000'000'000), 0); // saturates instead of wrapping
}

class InfinityTest : public BattleTest {
protected:
    // Build comes first because its reset sets infinitystage to 1, which would overwrite
    // `fromFloor`. Every draw returns the same number, so a run meets the same draw on each floor.
    void StartRun(int fromFloor, const HeroSetup& hero, int draw = 5) {
        Build(hero);
        DataManager::Instance().USER.infinitystage.SetValue(fromFloor);
        field.infinity->random = [draw](int, int) { return draw; };
        ASSERT_TRUE(field.infinity->BattleStart());
    }
};

TEST_F(InfinityTest, HeroFallsOnFloorNineAndTheResultReadsIt) {
    // From floor 7 a hero with 30 hit points and a blow of 3 beats floors 7 and 8 and falls on 9.
    StartRun(7, {.atkLevel = 2, .hpLevel = 29});
    std::vector<std::string> captions;
    int frames = 0;
    ASSERT_TRUE(RunUntil([&] {
        const std::string& text = field.floorText->GetText();
        // Records a caption only when it changes, so front() is the first floor announced.
        if (!text.empty() && (captions.empty() || captions.back() != text)) captions.push_back(text);
        // The comma expression counts the frame and yields false; the frame on which the report
        // appears is not counted.
        return backend->WaitingCount() > 0 || (++frames, false);
    }));
    // Within the re-simulation's timeline for a run fought to the fall, whichever monsters were drawn.
    GameServer::Sim::BattleTiming timing;
    timing.defaultAttackFrames =
        GameServer::Sim::BattleTiming::FramesOf(UnitController::StandInDuration("Attack"));
    timing.turnEndLag = 1;
    const auto hero = GameDocument::Instance().GetHero();
    const auto span = GameServer::Sim::InfinityFallFrames(
        GameServer::Sim::BattleTables::FromTables(TableManager::Instance()), 7,
        {GetPlayerATK(*hero), GetPlayerHP(*hero)}, timing);
    EXPECT_GE(frames, span.fewest);
    EXPECT_LE(frames, span.most);
    EXPECT_EQ(captions.front(), "Floor 7");
    EXPECT_EQ(Attribute(Events("clearinfinity").at(0), "floor"), field.infinity->floor);
    // Kept before the reply is delivered, so the checks below compare against the floor of the
    // fall whatever the controller does next.
    const int fell = field.infinity->floor;
    backend->Answer(0, ScriptedBackend::Success(InfinityReply(4)));
    app.RunFrames(30);
    EXPECT_EQ(DataManager::Instance().USER.infinitystage.Value(), fell);
    // The reply carries rank 4 and the record holds 5.
    EXPECT_EQ(DataManager::Instance().USER.rank.Value(), 5);
    EXPECT_EQ(field.infinityResult->mainText->GetText(), "FLOOR\n" + std::to_string(fell));
    EXPECT_EQ(shell->shown, (std::vector<std::string>{"SceneMain/InfinityResult"}));
}

TEST_F(InfinityTest, HitPointsAreRestoredEveryFloor) {
    StartRun(1, {.atkLevel = 0, .hpLevel = 40});
    std::map<int, int> hpAtFloor;
    ASSERT_TRUE(RunUntil([&] {
        // Samples only while caption and counter name the same floor, which skips frames where
        // just one of them has moved on. try_emplace keeps the first sample of each floor, taken
        // before later blows can lower it.
        if (field.floorText->GetText() == "Floor " + std::to_string(field.infinity->floor))
            hpAtFloor.try_emplace(field.infinity->floor, field.hero->hp);
        return field.infinity->floor >= 4;
    }));
    // The loop stops as soon as the counter reaches 4, so floors 1 to 3 are the ones sampled.
    // Level 40 gives 41 hit points; a floor never sampled would read 0 and fail.
    for (int f = 1; f <= 3; ++f)
        EXPECT_EQ(hpAtFloor[f], 41) << "floor " << f;
}

TEST_F(InfinityTest, StoppingMidFloorSendsTheFloorUnderWayOnce) {
    StartRun(12, {.atkLevel = 0, .hpLevel = 5000});
    // The first blow that lands proves the fight is under way; the hero's large hit points keep
    // him standing meanwhile.
    ASSERT_TRUE(RunUntil([&] { return field.enemy->hp < field.enemy->FullHP(); }));
    EXPECT_EQ(field.infinity->floor, 12);
    field.infinity->EndStage();
    // The second stop must not send another report; the 200 frames below leave time for a stray
    // one to appear.
    field.infinity->EndStage();
    ASSERT_TRUE(RunUntilReport(10));
    app.RunFrames(200);
    ASSERT_EQ(Events("clearinfinity").size(), 1u);
    EXPECT_EQ(Attribute(Events("clearinfinity")[0], "floor"), 12);
    EXPECT_FALSE(field.infinity->IsInfinityBattle());
    EXPECT_FALSE(GameDocument::Instance().IsBattle.Value());
    // The reply is pending: no new run may start, and a stop does nothing.
    EXPECT_FALSE(field.infinity->BattleStart());
    field.infinity->EndStage();
    backend->Answer(0, ScriptedBackend::Success(InfinityReply()));
    // One frame lets the dispatcher deliver the reply, which frees the controller for a new run.
    app.RunFrame();
    EXPECT_TRUE(field.infinity->BattleStart());
}

TEST_F(InfinityTest, FloorZeroFallsAtOnceAndMovesOnToFloorOne) {
    StartRun(0, {});
    // -1 tells "floor 0 never seen" apart from the 0 hit points expected.
    int floorZeroHp = -1;
    int heroTurns = 0;
    bool wasTurn = false;
    app.RunFrame(); // the run takes its floor from the record one frame after the start
    ASSERT_TRUE(RunUntil([&] {
        if (field.floorText->GetText() == "Floor 0") {
            floorZeroHp = field.enemy->FullHP();
            // Counts only the change from no turn to turn, so a turn lasting many frames counts
            // once.
            if (field.hero->IsTurn && !wasTurn) ++heroTurns;
            wasTurn = field.hero->IsTurn;
        }
        return field.infinity->floor == 1;
    }));
    EXPECT_EQ(floorZeroHp, 0);
    EXPECT_EQ(heroTurns, 1);
    EXPECT_GT(field.hero->hp, 0);
}

TEST_F(InfinityTest, SameMonsterTwiceKeepsItsDeathPose) {
    // The constant draw of 3 makes floor 2 bring back floor 1's monster, and floor 1's single hit
    // point falls to one blow.
    StartRun(1, {.atkLevel = 10, .hpLevel = 100}, 3);
    ASSERT_TRUE(RunUntil([&] { return field.enemy->unitData.Value() != nullptr; }));
    const auto monster = field.enemy->unitData.Value();
    ASSERT_TRUE(RunUntil([&] { return field.infinity->floor == 2 && field.enemy->hp > 0; }));
    // Compares pointers: floor 2 holds the very same data object, not an equal copy.
    EXPECT_EQ(field.enemy->unitData.Value(), monster);
    // The new floor has refilled the hit points while the old pose still shows; the next animation
    // is the hit reaction, with nothing in between.
    EXPECT_EQ(field.enemy->CurrentAnimationName(), "Death");
    ASSERT_TRUE(RunUntil([&] { return field.enemy->CurrentAnimationName() != "Death"; }));
    EXPECT_EQ(field.enemy->CurrentAnimationName(), "GetHit");
}

TEST_F(InfinityTest, DoubleStartSpendsOneRun) {
    StartRun(3, {.atkLevel = 1, .hpLevel = 1});
    // Refused before any frame has run, and again below once IsBattle is set: the two moments at
    // which a second start could slip in.
    EXPECT_FALSE(field.infinity->BattleStart());
    app.RunFrame();
    EXPECT_TRUE(GameDocument::Instance().IsBattle.Value());
    EXPECT_FALSE(field.infinity->BattleStart());
    ASSERT_TRUE(RunUntilReport());
    EXPECT_EQ(Events("clearinfinity").size(), 1u);
}

TEST_F(InfinityTest, AnUnknownDrawEndsTheRunOnItsFloor) {
    StartRun(6, {.atkLevel = 50, .hpLevel = 50}, 99);
    // The small limit of 300 frames makes a run that fights on or hangs fail here.
    ASSERT_TRUE(RunUntilReport(300));
    EXPECT_EQ(Attribute(Events("clearinfinity").at(0), "floor"), 6);
}

TEST_F(InfinityTest, RefusedReportLetsTheNextRunStart) {
    StartRun(1, {});
    ASSERT_TRUE(RunUntilReport());
    // An error reply shows no result and leaves infinitystage at the value StartRun wrote, but it
    // still ends the wait that blocks BattleStart.
    backend->Answer(0, ScriptedBackend::Error());
    app.RunFrame();
    EXPECT_TRUE(shell->shown.empty());
    EXPECT_EQ(DataManager::Instance().USER.infinitystage.Value(), 1);
    EXPECT_TRUE(field.infinity->BattleStart());
}

} // namespace
} // namespace Varnel::Testing
