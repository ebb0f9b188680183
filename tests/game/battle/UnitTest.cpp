// One unit's turn: where it stops, a kiting unit that never walks, hits, death and the result's close.
#include "BattleFixture.h"
#include "engine/ui/Button.h"
#include "game/battle/ResultUI.h"
#include "game/battle/UnitController.h"
#include "tables/TableManager.h"

namespace Varnel::Testing {
namespace {

// Hands out a copy of the table's row, so a test can dress a unit without sharing the table's own
// object. The key must be in the table, since the row is dereferenced unchecked.
std::shared_ptr<ItemTable::Data> Monster(int key) {
    return std::make_shared<ItemTable::Data>(*TableManager::Instance().ItemTable->Get(key));
}

class UnitTurn : public BattleTest {
protected:
    void SetUp() override {
        Build({.atkLevel = 4, .hpLevel = 9});
        field.enemy->SetVisible(true);
    }
    // Runs `attacker`'s turn against `target` from a frame, as the loops do; returns the frames it took.
    int Turn(UnitController& attacker, UnitController& target, std::function<void()> handler) {
        bool done = false;
        // The lambda captures nothing and takes all it needs as parameters: a coroutine keeps its
        // parameters in its own frame, while captures would stay behind in the closure object.
        // `done` is set only after the whole move, walk home included, has run.
        auto routine = [](UnitController* a, UnitController* t, std::function<void()> h,
                          bool* finished) -> Core::Routine {
            co_await Core::Run(a->Move(t, std::move(h)));
            *finished = true;
        };
        const auto start = app.FrameCount();
        field.battle->StartRoutine(routine(&attacker, &target, std::move(handler), &done));
        EXPECT_TRUE(RunUntil([&] { return done; }, 1000));
        return static_cast<int>(app.FrameCount() - start);
    }
};

TEST_F(UnitTurn, WalkersStopOneUnitShortOfTheirOpponent) {
    field.enemy->unitData.SetValue(Monster(1));
    Engine::Vec2 struckFrom;
    int blows = 0;
    // The handler runs at the blow, so the position read here is the place the hero struck from,
    // not where it ended. This one also deals the damage and sends the hero home itself.
    Turn(*field.hero, *field.enemy, [&] {
        struckFrom = field.hero->GetNode().WorldPosition();
        ++blows;
        field.enemy->GetHit(1);
        field.hero->ReturnMove({});
    });
    EXPECT_EQ(blows, 1);
    EXPECT_NEAR(struckFrom.x, BattleFieldLayout::kEnemyHome.x - 1.0f, 1e-4);
    EXPECT_NEAR(field.hero->GetNode().WorldPosition().x, BattleFieldLayout::kHeroHome.x, 1e-4);

    // This handler only notes the place. The enemy must still be back home with its turn flag
    // cleared when the routine ends. It comes from the other side, hence plus one where the hero
    // had minus one.
    Turn(*field.enemy, *field.hero, [&] { struckFrom = field.enemy->GetNode().WorldPosition(); });
    EXPECT_NEAR(struckFrom.x, BattleFieldLayout::kHeroHome.x + 1.0f, 1e-4);
    EXPECT_NEAR(field.enemy->GetNode().WorldPosition().x, BattleFieldLayout::kEnemyHome.x, 1e-4);
    EXPECT_FALSE(field.enemy->IsTurn);
}

TEST_F(UnitTurn, AKitingUnitNeverMovesYetStillWalksHomeForOneSecond) {
    field.enemy->unitData.SetValue(Monster(3)); // its unit row is kiting
    const Engine::Vec2 home = field.enemy->GetNode().WorldPosition();
    shell->sounds.clear();
    bool moved = false;
    std::uint64_t blowFrame = 0;
    auto watch = [&] { moved |= field.enemy->GetNode().WorldPosition().x != home.x; };
    bool done = false;
    // Written out instead of calling Turn, whose wait looks at nothing but the end; here the
    // position is sampled at each check too.
    auto routine = [](UnitController* a, UnitController* t, std::function<void()> h,
                      bool* finished) -> Core::Routine {
        co_await Core::Run(a->Move(t, std::move(h)));
        *finished = true;
    };
    field.battle->StartRoutine(routine(
        field.enemy, field.hero, [&] { blowFrame = app.FrameCount(); }, &done));
    ASSERT_TRUE(RunUntil(
        [&] {
            watch();
            return done;
        },
        1000));
    EXPECT_FALSE(moved);
    EXPECT_EQ(std::count(shell->sounds.begin(), shell->sounds.end(), "Step"), 0);
    EXPECT_EQ(std::count(shell->sounds.begin(), shell->sounds.end(), "Attack"), 1);
    // Zero means the handler never ran, and the frame counts below would then measure from the
    // start of the run.
    ASSERT_NE(blowFrame, 0u);
    // The walk home from home to home still takes its second (and the routine notices a frame later).
    EXPECT_GE(app.FrameCount() - blowFrame, 60u);
    EXPECT_LE(app.FrameCount() - blowFrame, 62u);
}

TEST_F(UnitTurn, AHitPlaysGetHitThenDeathOrIdle) {
    struct Case {
        int hp, blow, left;
        const char* after;
    };
    // Hit points are not clamped at zero: 5 - 7 leaves -2. Exactly zero is already a death, and
    // one point left returns the unit to Idle.
    for (const Case c : {Case{5, 7, -2, "Death"}, Case{5, 5, 0, "Death"}, Case{5, 4, 1, "Idle"}}) {
        field.enemy->unitData.SetValue(Monster(c.blow == 7 ? 1 : 2));
        // Set after the row, so the case's own number stands when the blow lands.
        field.enemy->SetHP(c.hp);
        field.enemy->GetHit(c.blow);
        EXPECT_EQ(field.enemy->hp, c.left);
        EXPECT_EQ(field.enemy->CurrentAnimationName(), "GetHit");
        app.RunFrames(40);
        EXPECT_EQ(field.enemy->CurrentAnimationName(), c.after);
    }
    field.enemy->SetHP(-2147483647);
    field.enemy->GetHit(100);
    // Taking 100 from -2147483647 would pass the smallest int, so the result stays at -2147483648,
    // spelled as a subtraction because that literal's digits alone do not fit an int.
    EXPECT_EQ(field.enemy->hp, -2147483647 - 1); // saturates, never wraps into a living unit
}

// Both results are closed with their button, but only the first finds the hero in "Death". The
// second finds it walking, and closing must leave that animation alone.
TEST_F(UnitTurn, ClosingAResultStandsADeadHeroUp) {
    Engine::Views().Show("BattleResult", "SceneMain", true, true);
    app.RunFrame();
    field.hero->PlayAnimation("Death", false);
    field.result->closeBtn->Press();
    app.RunFrames(20);
    EXPECT_EQ(field.hero->CurrentAnimationName(), "Idle");
    EXPECT_FALSE(field.result->GetNode().ActiveSelf());
    Engine::Views().Show("InfinityResult", "SceneMain", true, true);
    app.RunFrame();
    field.hero->PlayAnimation("Walk", true);
    field.infinityResult->closeBtn->Press();
    EXPECT_EQ(field.hero->CurrentAnimationName(), "Walk");
}

} // namespace
} // namespace Varnel::Testing
