/*
 * Exercises the process-wide game document through its singleton: starting values, replaceable
 * identifiers, item counting, hero lookup, stage rows, and the calls it makes to the shell. The
 * tests write straight into shared state, and the fixture resets that state before and after each
 * of them. What the reset does not cover, such as the identifier settings, a test has to restore
 * itself. Outgoing calls are observed through a recording shell, which must be registered before
 * the action that is meant to reach it.
 */
#include "game/state/GameDocument.h"

#include "GameStateFixture.h"
#include "engine/loop/Application.h"
#include "engine/object/Scene.h"
#include "engine/scene/SceneManager.h"

#include <gtest/gtest.h>

namespace Varnel::Testing {
namespace {

using GameDocumentTest = GameStateTest;

TEST_F(GameDocumentTest, StartsWithItsFixedMembers) {
    const auto& document = GameDocument::Instance();
    EXPECT_EQ(document.ClientVersion, "1.1");
    EXPECT_TRUE(document.IsTutorial);
    // The fixture has already cleared the list by now, but clearing a vector keeps its capacity,
    // so the reserved room can still be checked.
    EXPECT_GE(document.rankList.capacity(), 10u);
    // Copied into plain pairs so that one comparison covers the keys, the values and their order.
    std::vector<std::pair<int, bool>> skills;
    for (const auto& entry : document.UserSkills)
        skills.emplace_back(entry.key, entry.value);
    EXPECT_EQ(skills, (std::vector<std::pair<int, bool>>{{1, false}, {2, false}, {3, false}}));
    EXPECT_FALSE(document.GetAppID().empty());
    EXPECT_NE(document.GetAdUnitID(), document.GetRewardAdUnitID());
}

TEST_F(GameDocumentTest, IdentifierSettingsCanBeReplaced) {
    auto& document = GameDocument::Instance();
    // Default-constructed settings are put back at the end, because the fixture's reset leaves
    // identifiers alone and "board" and the rest would otherwise leak into later tests.
    const GameDocument::IdentifierSettings defaults;
    document.SetIdentifierSettings({"board", "app", "banner", "rewarded", "full"});
    EXPECT_EQ(document.LeaderBoardID(), "board");
    EXPECT_EQ(document.GetAppID(), "app");
    EXPECT_EQ(document.GetAdUnitID(), "banner");
    EXPECT_EQ(document.GetRewardAdUnitID(), "rewarded");
    EXPECT_EQ(document.GetFullAdUnitID(), "full");
    document.SetIdentifierSettings(defaults);
}

TEST_F(GameDocumentTest, InventoryCountsEquipmentOnly) {
    auto& document = GameDocument::Instance();
    EXPECT_EQ(document.InventoryItemCount(), 0);
    Owned(kGoldItemKey, EItemType::Goods, 50);
    OwnHero(1);
    // Inventory ids are the keys of UserItems, so each piece needs its own: 100 to 104 here and
    // 200 to 202 below.
    for (int i = 0; i < 5; ++i)
        OwnEquipment(2001, EEquipType::Weapon, 100 + i, 10, 0);
    for (int i = 0; i < 3; ++i)
        OwnEquipment(3001, EEquipType::Armor, 200 + i, 50, 0);
    // Five weapons and three armours make 8. The gold and the hero sit in UserItems as well but do
    // not count.
    EXPECT_EQ(document.InventoryItemCount(), 8);
    // Remove takes the inventory id, not the row key 2001 that all five weapons share.
    document.UserItems.Remove(100);
    EXPECT_EQ(document.InventoryItemCount(), 7);
}

TEST_F(GameDocumentTest, HeroIsTheFirstOwnedItemWithTheHeroKey) {
    auto& document = GameDocument::Instance();
    EXPECT_EQ(document.GetHero(), nullptr);
    OwnEquipment(2001, EEquipType::Weapon, 900, 10, 0);
    auto first = OwnHero(901);
    OwnHero(5);
    // Id 901 was added before id 5, so getting it back shows that insertion order decides, not the
    // lowest id. The weapon stored ahead of both is skipped. Pointers are compared, so the result
    // must be the owned record itself and not a copy.
    EXPECT_EQ(document.GetHero(), first);
}

TEST_F(GameDocumentTest, StageInfoKeepsTableOrder) {
    auto& document = GameDocument::Instance();
    EXPECT_TRUE(document.GetStageInfo(EStage::Stage1).empty());

    auto table = std::make_shared<StageTable::Map>();
    // Stage 2's rows are not contiguous and not in key order, so order and filtering both show.
    const std::pair<int, int> rows[] = {{1, 0}, {23, 2}, {21, 2}, {11, 1}, {22, 2}};
    for (const auto& [key, stage] : rows) {
        auto row = std::make_shared<StageTable::Data>();
        row->key = key;
        row->stage = stage;
        table->Insert(key, row);
    }
    // Replaces the table for the whole process; the fixture puts the saved one back in TearDown.
    TableManager::Instance().StageTable = table;

    std::vector<int> keys;
    for (const auto& row : document.GetStageInfo(EStage::Stage3))
        keys.push_back(row->key);
    // EStage::Stage3 matches the rows whose stage is 2. Sorting by key would give 21, 22, 23, so
    // 23 in front proves the table's own order is kept.
    EXPECT_EQ(keys, (std::vector<int>{23, 21, 22}));
    EXPECT_TRUE(document.GetStageInfo(EStage::Stage5).empty());
}

TEST_F(GameDocumentTest, OnlyASingleLoadOfSceneMainDressesTheHero) {
    auto shell = std::make_shared<RecordingShell>();
    GameShell::Set(shell);
    // Real loads through the engine's scene manager, whose notice the document hears.
    Engine::Application app(nullptr, Engine::ApplicationOptions{.virtualClock = true});
    // Empty builders are enough, since only the scene's name and the load mode matter here.
    for (const char* name : {"SceneStart", "SceneLoading", "SceneMain"})
        app.Scenes().Register(name, [](Engine::Scene&) {});
    // An ASSERT inside a lambda leaves only the lambda, so a failed load is reported but the test
    // carries on.
    auto load = [&](const char* name, Engine::ELoadSceneMode mode) {
        auto op = app.Scenes().LoadSceneAsync(name, mode);
        ASSERT_TRUE(app.RunUntil([&] { return op->IsDone(); }, 10)) << name;
    };

    load("SceneMain", Engine::ELoadSceneMode::Single);
    EXPECT_TRUE(shell->playerUnitData.empty()) << "no hero owned yet";

    auto hero = OwnHero(1);
    // None of these three may dress the hero: another scene added, SceneMain added on top, and
    // another scene loaded alone.
    load("SceneLoading", Engine::ELoadSceneMode::Additive);
    load("SceneMain", Engine::ELoadSceneMode::Additive);
    load("SceneStart", Engine::ELoadSceneMode::Single);
    EXPECT_TRUE(shell->playerUnitData.empty());

    load("SceneMain", Engine::ELoadSceneMode::Single);
    // Exactly one entry, so the earlier loads contributed nothing and the last one reported the
    // hero once.
    EXPECT_EQ(shell->playerUnitData, (std::vector<std::shared_ptr<ItemTable::Data>>{hero}));
}

TEST_F(GameDocumentTest, SharedServicesGoThroughTheShell) {
    auto& document = GameDocument::Instance();
    // With no shell registered the calls do nothing.
    document.ShowLoadingImage();
    document.SetToastMessage("ignored");

    auto shell = std::make_shared<RecordingShell>();
    GameShell::Set(shell);
    document.ShowLoadingImage();
    document.HideLoadingImage();
    document.SetToastMessage("Saved");
    document.SetTutorialState(ETutorial::ItemCombine);

    // The whole list is compared, so order counts and extra calls fail. One toast makes three
    // calls: the text is set, the element is shown, then the sound plays at volume 1.
    const std::vector<ShellCall> expected = {
        {"show", "Loading", "SceneMain", false, false},
        {"hide", "Loading", "SceneMain", false, false},
        {"toast", "Saved", "", false, false},
        {"show", "Toast", "SceneMain", false, false},
        {"sound", "Toast", std::to_string(1.0f), false, false},
        {"tutorial", "2", "", false, false},
    };
    EXPECT_EQ(shell->calls, expected);
}

} // namespace
} // namespace Varnel::Testing
