// The whole game headless against its embedded backend: sign in as a guest, fight Easy stage 1 to its
// result screen and find the rewards the backend granted on the screen and among the owned items; then
// a tower run stopped on its floor, ending with the floor and the rank on the result.
#include "GameRun.h"
#include "engine/ui/Text.h"
#include "game/battle/BattleController.h"
#include "game/battle/InfinityController.h"
#include "game/battle/InfinityStageResultUI.h"
#include "game/battle/RestulItemPrefab.h"
#include "game/battle/ResultUI.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"

#include <gtest/gtest.h>

namespace Varnel::Testing {
namespace {

constexpr const char* kResultClose = "SceneMain/MasterCanvas/BattleResult/Panel/CloseBtn";
constexpr const char* kInfinityClose = "SceneMain/MasterCanvas/InfinityResult/Panel/CloseBtn";

TEST(BattleEndToEnd, AStageAndATowerRunEndOnTheirResultsWithWhatTheBackendGranted) {
    GameRun run;
    std::string error;
    ASSERT_TRUE(run.SignIn(error)) << error;
    auto& user = DataManager::Instance().USER;
    auto& document = GameDocument::Instance();
    const std::int64_t goldBefore = user.gold.Value();

    // Easy stage 1, watched to its result.
    // A new player's preferences hold no "mode": Easy.
    ASSERT_TRUE(run.Battle()->BattleStart(0));
    ASSERT_TRUE(run.RunFor(900.0, [&] { return run.Driver().IsVisible(kResultClose); }));
    run.RunFor(0.5);
    ASSERT_GT(document.GetItems.Count(), 0u);
    const auto* gold = document.GetItems.Find(0);
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(user.gold.Value(), goldBefore + (*gold)->getItemCount);
    for (const auto& entry : document.GetItems) {
        if (entry.key != 0) {
            EXPECT_TRUE(document.UserItems.Contains(entry.key)) << "reward " << entry.key << " not owned";
        }
    }
    // Every reward has its entry on the screen; the gold entry shows its amount.
    std::vector<RestulItemPrefab*> shown;
    for (auto* entry : run.App().FindComponentsOfType<RestulItemPrefab>(Engine::EFind::ActiveOnly)) {
        if (entry->ItemInfo.Value()) shown.push_back(entry);
    }
    EXPECT_EQ(shown.size(), document.GetItems.Count());
    bool goldShown = false;
    for (auto* entry : shown) {
        if (entry->ItemInfo.Value()->invenID == 0) {
            goldShown = entry->itemcount->GetText() == std::to_string((*gold)->getItemCount) &&
                        entry->itemcount->GetNode().ActiveSelf();
        }
    }
    EXPECT_TRUE(goldShown);
    const std::string headline =
        run.App().FindComponentOfType<ResultUI>(Engine::EFind::IncludeInactive)->_mainText->GetText();
    EXPECT_TRUE(headline == "SUCCESS" || headline == "FAIL") << headline;
    ASSERT_TRUE(run.Driver().Tap(kResultClose));
    ASSERT_TRUE(run.RunFor(2.0, [&] { return !run.Driver().IsVisible(kResultClose); }));

    // A tower run, paid with a ticket as the menu does, stopped on the floor under way.
    const int tickets = user.infinityticket.Value();
    ASSERT_GT(tickets, 0);
    user.infinityticket.SetValue(tickets - 1);
    InfinityController& tower = *run.Infinity();
    ASSERT_TRUE(tower.BattleStart());
    run.RunFor(20.0);
    const int floor = tower.floor;
    if (tower.IsInfinityBattle()) tower.EndStage();
    ASSERT_TRUE(run.RunFor(60.0, [&] { return run.Driver().IsVisible(kInfinityClose); }));
    run.RunFor(0.5);
    const auto* result = run.App().FindComponentOfType<InfinityStageResultUI>(Engine::EFind::IncludeInactive);
    EXPECT_EQ(result->mainText->GetText(), "FLOOR\n" + std::to_string(floor));
    EXPECT_EQ(user.infinitystage.Value(), floor);
    ASSERT_GT(user.rank.Value(), 0);
    EXPECT_NE(result->rankText->GetText().find(std::to_string(user.rank.Value())), std::string::npos);
    EXPECT_EQ(user.infinityticket.Value(), tickets - 1);
}

} // namespace
} // namespace Varnel::Testing
