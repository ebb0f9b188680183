// The stage loop on the virtual clock: what it reports, the boss entrance, the mode's multiplier, the
// hero's hit points across floors, bonus items and a refused report.
#include "BattleFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIElement.h"
#include "game/battle/BattleController.h"
#include "game/battle/BonusItem.h"
#include "game/battle/ResultUI.h"
#include "game/battle/UnitController.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "game/state/ItemTableGameRules.h"
#include "game/util/Utilize.h"
#include "sim/BattleTables.h"
#include "sim/StageSim.h"
#include "tables/TableManager.h"

#include <map>

namespace Varnel::Testing {
namespace {

using Web::ScriptedBackend;

struct ReportCase {
    const char* name;
    HeroSetup hero;
    int stage;
    int mode;
};

class StageReport : public BattleTest, public ::testing::WithParamInterface<ReportCase> {};

// The floors sent are those the re-simulation finds for the same hero: a full clear, a fall on the first
// floor and falls on the way.
TEST_P(StageReport, SendsTheFloorsClearedAsTheReSimulationFindsThem) {
    const ReportCase& c = GetParam();
    Build(c.hero);
    DataManager::Instance().USER.mode.SetValue(3);
    DataManager::Instance().USER.stage.SetValue(14);
    // The stored mode: none here, so the test reads what the stage menu would have stored.
    const auto hero = GameDocument::Instance().GetHero();
    const GameServer::Sim::HeroStats stats{GetPlayerATK(*hero), GetPlayerHP(*hero)};
    const auto tables = GameServer::Sim::BattleTables::FromTables(TableManager::Instance());
    prefs->SetInt("mode", c.mode);
    const auto expected = GameServer::Sim::SimulateStage(tables, c.stage, c.mode, stats);

    ASSERT_TRUE(field.battle->BattleStart(c.stage));
    EXPECT_TRUE(GameDocument::Instance().IsBattle.Value());
    int frames = 0;
    ASSERT_TRUE(RunUntil([&] { return backend->WaitingCount() > 0 || (++frames, false); }));
    EXPECT_FALSE(GameDocument::Instance().IsBattle.Value());
    EXPECT_FALSE(field.battle->_coMain.has_value());
    EXPECT_EQ(GameDocument::Instance().StagePlayCount.Value(), 1);
    const auto sent = Events("clearstage");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Attribute(sent[0], "mode"), c.mode);
    EXPECT_EQ(Attribute(sent[0], "stage"), c.stage + 5 * (c.mode - 1));
    EXPECT_EQ(Attribute(sent[0], "floor"), expected.floorsCleared);
    EXPECT_EQ(field.hero->hp, expected.heroHpLeft);
    // The timeline is the one the backend's battle-time check reasons about, frame for frame, with the
    // lengths this field's units play ("Attack" timed by the unit itself here: 0.5 s) and the engine's
    // order (a move's arrival runs after the routines of its frame, so a turn ends one frame later).
    // The check itself assumes no lag and one-frame attacks, so it never expects a clear sooner than this.
    GameServer::Sim::BattleTiming timing;
    timing.defaultAttackFrames =
        GameServer::Sim::BattleTiming::FramesOf(UnitController::StandInDuration("Attack"));
    timing.turnEndLag = 1;
    EXPECT_EQ(frames, GameServer::Sim::SimulateStage(tables, c.stage, c.mode, stats, timing).frames);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StageReport,
    ::testing::Values(
        ReportCase{.name = "FullClear", .hero = {.atkLevel = 60, .hpLevel = 200}, .stage = 0, .mode = 1},
        ReportCase{.name = "FallsOnFloorOne", .hero = {}, .stage = 0, .mode = 1},
        ReportCase{.name = "FallsMidStage", .hero = {.atkLevel = 2, .hpLevel = 8}, .stage = 0, .mode = 1},
        ReportCase{.name = "GearedFallsLater",
                   .hero = {.atkLevel = 1,
                            .hpLevel = 3,
                            .weaponKey = 22,
                            .weaponGrade = 2,
                            .armorKey = 28,
                            .armorGrade = 1},
                   .stage = 2,
                   .mode = 1},
        ReportCase{.name = "HardWithGear",
                   .hero = {.atkLevel = 8, .hpLevel = 30, .weaponKey = 24, .weaponGrade = 3, .armorKey = 30},
                   .stage = 3,
                   .mode = 3}),
    [](const ::testing::TestParamInfo<ReportCase>& param) { return std::string(param.param.name); });

TEST_F(BattleTest, FullClearSendsTenAndADefeatOnFloorOneSendsZero) {
    Build({.atkLevel = 60, .hpLevel = 200});
    ASSERT_TRUE(field.battle->BattleStart(0));
    ASSERT_TRUE(RunUntilReport());
    EXPECT_EQ(Attribute(Events("clearstage").at(0), "floor"), 10);
    EXPECT_EQ(field.battle->floor, 11);

    Equip({});
    backend->Answer(0, ScriptedBackend::Success(StageReply()));
    app.RunFrame();
    ASSERT_TRUE(field.battle->BattleStart(0));
    ASSERT_TRUE(RunUntilReport());
    EXPECT_EQ(field.battle->floor, 1);
    EXPECT_EQ(Attribute(Events("clearstage").at(1), "floor"), 0);
}

TEST_F(BattleTest, StageFiveInNormalUsesRowsFortyOneToFifty) {
    Build({.atkLevel = 300, .hpLevel = 2000});
    prefs->SetInt("mode", 2);
    ASSERT_TRUE(field.battle->BattleStart(static_cast<int>(EStage::Stage5)));
    EXPECT_EQ(field.battle->eMode, EMode::Normal);
    EXPECT_EQ(field.battle->eStage(), 9);
    std::vector<int> rows;
    ASSERT_TRUE(RunUntil([&] {
        if (field.battle->floorData && (rows.empty() || rows.back() != field.battle->floorData->key))
            rows.push_back(field.battle->floorData->key);
        return backend->WaitingCount() > 0;
    }));
    EXPECT_EQ(rows, (std::vector<int>{41, 42, 43, 44, 45, 46, 47, 48, 49, 50}));
    const auto sent = Events("clearstage").at(0);
    EXPECT_EQ(Attribute(sent, "stage"), 9);
    EXPECT_EQ(Attribute(sent, "mode"), 2);
}

TEST_F(BattleTest, HardTriplesTheRowAndTheBossEntranceComesOnlyOnFloorsFiveAndTen) {
    Build({.atkLevel = 300, .hpLevel = 2000});
    prefs->SetInt("mode", 3);
    ASSERT_TRUE(field.battle->BattleStart(0));
    ASSERT_EQ(field.battle->eMode, EMode::Hard);
    std::map<int, int> hiddenFrames; // floor -> frames the enemy stayed hidden during begin-floor
    std::map<int, int> monsterHp;
    std::map<int, int> blows;
    int lastHeroHp = field.hero->hp;
    ASSERT_TRUE(RunUntil([&] {
        const int f = field.battle->floor;
        if (field.battle->floorData && !field.enemy->IsVisible() && field.battle->_coMain) ++hiddenFrames[f];
        if (field.battle->floorData) monsterHp[f] = field.enemy->FullHP();
        if (field.hero->hp < lastHeroHp) blows[f] = lastHeroHp - field.hero->hp;
        lastHeroHp = field.hero->hp;
        return backend->WaitingCount() > 0;
    }));
    const auto& stages = *TableManager::Instance().StageTable;
    for (int f = 1; f <= 10; ++f) {
        SCOPED_TRACE("floor " + std::to_string(f));
        EXPECT_EQ(monsterHp[f], stages.Get(f)->hp * 3);
        if (blows.contains(f)) {
            EXPECT_EQ(blows[f], stages.Get(f)->atk * 3);
        }
        if (f % 5 == 0) {
            EXPECT_GE(hiddenFrames[f], 60);
        } else {
            EXPECT_LT(hiddenFrames[f], 3);
        }
    }
}

TEST_F(BattleTest, HeroHitPointsCarryAcrossFloors) {
    Build({.atkLevel = 0, .hpLevel = 20});
    ASSERT_TRUE(field.battle->BattleStart(0));
    const int start = field.hero->hp;
    std::map<int, int> hpAtFloorStart;
    ASSERT_TRUE(RunUntil([&] {
        hpAtFloorStart.try_emplace(field.battle->floor, field.hero->hp);
        return backend->WaitingCount() > 0;
    }));
    ASSERT_GE(hpAtFloorStart.size(), 2u);
    EXPECT_EQ(hpAtFloorStart[1], start);
    EXPECT_LT(hpAtFloorStart[2], start);
}

TEST_F(BattleTest, AtMostOneBonusItemPerRunAndOnePayOut) {
    Build({.atkLevel = 300, .hpLevel = 2000});
    int bonusMade = 0;
    // A hit, then a diamond, on every floor.
    field.battle->random = [](int min, int) { return min == 0 ? 1 : 2; }; // always a hit, a diamond
    ASSERT_TRUE(field.battle->BattleStart(0));
    Engine::NodeRef item;
    ASSERT_TRUE(RunUntil([&] {
        if (field.battle->bonusItemObj && !item) {
            item = field.battle->bonusItemObj;
            ++bonusMade;
        }
        return static_cast<bool>(item);
    }));
    auto* bonus = item->GetComponent<BonusItem>();
    EXPECT_EQ(bonus->type, Web::EBonusType::Diamond);
    bonus->itemBtn->Press();
    ASSERT_EQ(Events("setbonusitem").size(), 1u);
    EXPECT_EQ(Attribute(Events("setbonusitem")[0], "type"), 2);
    backend->Answer(
        0,
        ScriptedBackend::Success(Web::JSONNode{
            {"GOODS", Web::JSONNode::array({Web::JSONNode{{"itemkey", kDiamondItemKey}, {"count", 77}}})}}));
    app.RunFrame();
    app.RunFrame();
    EXPECT_EQ(DataManager::Instance().USER.diamond.Value(), 77);
    EXPECT_FALSE(item);
    // The rolls keep hitting on every floor; no second item comes this run.
    ASSERT_TRUE(RunUntilReport());
    EXPECT_TRUE(field.battle->bonusItemMade);
    EXPECT_FALSE(field.battle->bonusItemObj);
    EXPECT_EQ(bonusMade, 1);
    EXPECT_EQ(Events("setbonusitem").size(), 1u);
}

TEST_F(BattleTest, ABonusItemNotTappedDriftsAwayInFiveSeconds) {
    Build({.atkLevel = 300, .hpLevel = 2000});
    field.battle->random = [](int min, int) { return min == 0 ? 1 : 1; };
    ASSERT_TRUE(field.battle->BattleStart(0));
    ASSERT_TRUE(RunUntil([&] { return static_cast<bool>(field.battle->bonusItemObj); }));
    const double made = app.Time();
    Engine::NodeRef item = field.battle->bonusItemObj;
    EXPECT_EQ(item->GetComponent<BonusItem>()->type, Web::EBonusType::Gold);
    ASSERT_TRUE(RunUntil([&] { return !item; }));
    EXPECT_NEAR(app.Time() - made, 5.0, 0.05);
    // A reply arriving after the drift ended finds nothing to fly.
}

TEST_F(BattleTest, RefusedReportShowsNoResultAndRestoresTheMenu) {
    Build({});
    ASSERT_TRUE(field.battle->BattleStart(0));
    ASSERT_TRUE(RunUntilReport());
    backend->Answer(0, ScriptedBackend::Error());
    app.RunFrames(3);
    EXPECT_TRUE(shell->shown.empty());
    EXPECT_FALSE(field.result->GetNode().ActiveSelf());
    EXPECT_EQ(shell->sounds.back(), "NormalBack");
    EXPECT_FALSE(field.background->GetNode().ActiveSelf());
    // The controller is idle: another stage can start at once.
    EXPECT_TRUE(field.battle->BattleStart(0));
}

TEST_F(BattleTest, ResultShowsFailOrSuccessTheRewardsAndTheGoldOffer) {
    Build({.atkLevel = 3, .hpLevel = 5});
    ASSERT_TRUE(field.battle->BattleStart(0));
    ASSERT_TRUE(RunUntilReport());
    backend->Answer(0, ScriptedBackend::Success(StageReply(90)));
    app.RunFrames(30);
    EXPECT_EQ(shell->shown, (std::vector<std::string>{"SceneMain/BattleResult"}));
    EXPECT_TRUE(field.result->GetNode().ActiveSelf());
    const bool won = field.hero->hp > 0;
    EXPECT_EQ(field.result->_mainText->GetText(), won ? "SUCCESS" : "FAIL");
    EXPECT_EQ(field.result->goldadsText->GetText(), "GetGold"); // no translation loaded: the key
    // With the term's text, the amount for levels 3 and 5 is max(800, 200 x 5).
    Utilize::Instance().SetTranslator([](std::string_view key) -> std::optional<std::string> {
        if (key == "GetGold") return std::string("Get {0} gold");
        return std::nullopt;
    });
    field.result->AfterShow();
    Utilize::Instance().SetTranslator({});
    EXPECT_EQ(field.result->goldadsText->GetText(), "Get 1000 gold");
    ASSERT_EQ(field.result->RewardCount(), 1u);
    EXPECT_EQ(ResultUI::GoldAmount(3, 5), 1000);
    EXPECT_EQ(ResultUI::GoldAmount(2, 2), 800);
    EXPECT_EQ(ResultUI::GoldAmount(2'000'000, 0), 400'000'000);
}

} // namespace
} // namespace Varnel::Testing
