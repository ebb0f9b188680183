// A new player's first minutes in the whole game, through the real input path on the embedded backend:
// the tutorial (open the bag, combine the two starter weapons by dragging, open the stages, start stage
// 1), then an ATK upgrade, a draw, equipping the drawn item and one run of the infinity tower.
#include "WholeGame.h"
#include "engine/object/Node.h"
#include "engine/render/Screen.h"
#include "engine/ui/UIMath.h"
#include "game/ads/RewardAds.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "game/ui/InfinityStage.h"
#include "game/ui/ItemView.h"
#include "game/ui/ShopView.h"

#include <gtest/gtest.h>

namespace Varnel::Testing {
namespace {

constexpr const char* kTabs = "Main/Background/Tabs/";
constexpr const char* kPanels = "Main/Background/Panels/";

std::string Slot(int index) {
    return std::string(kPanels) + "Item/Grid/Slot" + (index < 10 ? "0" : "") + std::to_string(index);
}

// The inventory cell that shows `invenID`, or -1.
int SlotOf(WholeGame& game, std::int64_t invenID) {
    for (int i = 0; i < 20; ++i) {
        const auto* node = game.driver->Find(WholeGame::Path(Slot(i)));
        const auto* slot = node != nullptr ? node->GetComponent<ItemSlot>() : nullptr;
        if (slot != nullptr && slot->ItemInfo.Value() && slot->ItemInfo.Value()->invenID == invenID) return i;
    }
    return -1;
}

TEST(TutorialEndToEnd, ANewPlayerCombinesFightsUpgradesDrawsEquipsAndClimbsTheTower) {
    WholeGame game;
    ASSERT_TRUE(game.started) << game.error;
    ASSERT_TRUE(game.ReachMain());
    auto& document = GameDocument::Instance();
    auto& user = DataManager::Instance().USER;
    ASSERT_TRUE(document.IsTutorial);
    ASSERT_TRUE(game.Visible("Tutorial"));
    const int starters = document.InventoryItemCount();

    // The banner arrived after the screens were set up; the content stands above it all the same.
    const auto* ads = RewardAds::Find();
    ASSERT_NE(ads, nullptr);
    const float banner = ads->BannerHeight();
    ASSERT_GT(banner, 0.0f);
    const auto* content = game.driver->Find(WholeGame::Path("Main/Background"));
    ASSERT_NE(content, nullptr);
    EXPECT_FLOAT_EQ(content->OffsetMin().y, banner);
    const auto tabBar = game.driver->DevicePoint(WholeGame::Path("Main/Background/Tabs"));
    ASSERT_TRUE(tabBar);
    EXPECT_LT(tabBar->y + 60.0f, 1920.0f - banner + 0.5f);

    // The bag, and the two starter weapons dragged together.
    ASSERT_TRUE(game.Tap(std::string(kTabs) + "Item")) << game.error;
    ASSERT_TRUE(game.Visible(std::string(kPanels) + "Item"));
    const auto cellItem = [&](int index) {
        return game.driver->Find(WholeGame::Path(Slot(index)))->GetComponent<ItemSlot>()->ItemInfo.Value();
    };
    ASSERT_TRUE(ItemSlot::CanCombine(cellItem(3), cellItem(2)))
        << "cells 2 and 3 hold the spare starter swords";
    ASSERT_TRUE(game.driver->Drag(WholeGame::Path(Slot(3)), WholeGame::Path(Slot(2))))
        << game.driver->LastError();
    ASSERT_TRUE(game.Until([&] { return document.InventoryItemCount() == starters - 1; }, 20000));
    game.Settle(60);

    // The stages, stage 1 and its start: the tutorial ends and the battle begins.
    ASSERT_TRUE(game.Tap(std::string(kTabs) + "Stage")) << game.error;
    ASSERT_TRUE(game.Tap(std::string(kPanels) + "Stage/Stages/Stage1")) << game.error;
    ASSERT_TRUE(game.Visible("StageInfo"));
    ASSERT_TRUE(game.Tap("StageInfo/Card/Start")) << game.error;
    EXPECT_FALSE(document.IsTutorial);
    EXPECT_FALSE(game.Visible("Tutorial"));
    ASSERT_TRUE(document.IsBattle.Value());
    EXPECT_FALSE(game.Visible("HeroInfo"));

    // The battle plays itself out to its result.
    ASSERT_TRUE(game.Until([&] { return game.Visible("BattleResult"); }, 60 * 60 * 5));
    ASSERT_TRUE(game.Tap("BattleResult/Panel/CloseBtn")) << game.error;
    ASSERT_TRUE(game.Until([&] { return !document.IsBattle.Value() && game.Visible("HeroInfo"); }, 20000));
    game.Settle(60);

    // An ATK upgrade (level 0 costs nothing).
    const int atk = user.atk.Value();
    ASSERT_TRUE(game.Tap("HeroInfo/Card/AtkUpgrade")) << game.error;
    ASSERT_TRUE(game.Until([&] { return user.atk.Value() == atk + 1; }, 20000));
    EXPECT_EQ(game.TextOf("HeroInfo/Card/AtkUpgrade/Level"), "Lv " + std::to_string(atk + 1));

    // A draw for 80 diamonds.
    ASSERT_GE(user.diamond.Value(), ShopView::kDrawPrice);
    const int diamonds = user.diamond.Value();
    const int owned = document.InventoryItemCount();
    ASSERT_TRUE(game.Tap(std::string(kTabs) + "Shop")) << game.error;
    ASSERT_TRUE(game.Tap(std::string(kPanels) + "Shop/Gacha")) << game.error;
    ASSERT_TRUE(game.Until([&] { return game.Visible("GachaResult"); }, 20000));
    EXPECT_EQ(user.diamond.Value(), diamonds - ShopView::kDrawPrice);
    EXPECT_EQ(document.InventoryItemCount(), owned + 1);
    const auto* resultNode = game.driver->Find(WholeGame::Path("GachaResult"));
    ASSERT_NE(resultNode, nullptr);
    const auto drawn = resultNode->GetComponent<GachaResultUI>()->ItemInfo.Value();
    ASSERT_TRUE(drawn);
    game.driver->Back();
    game.Settle(60);
    EXPECT_FALSE(game.Visible("GachaResult"));

    // The drawn item, equipped from its detail.
    ASSERT_TRUE(game.Tap(std::string(kTabs) + "Item")) << game.error;
    const int cell = SlotOf(game, drawn->invenID);
    ASSERT_GE(cell, 0);
    ASSERT_TRUE(game.Tap(Slot(cell))) << game.error;
    ASSERT_TRUE(game.Visible("ItemInfo"));
    ASSERT_TRUE(game.Tap("ItemInfo/Card/Equip")) << game.error;
    ASSERT_TRUE(game.Until(
        [&] { return user.weapon.Value() == drawn->invenID || user.armor.Value() == drawn->invenID; }, 600));
    game.Settle(60);
    EXPECT_FALSE(game.Visible("ItemInfo"));
    const int equippedCell = SlotOf(game, drawn->invenID);
    ASSERT_GE(equippedCell, 0);
    EXPECT_LT(equippedCell, 2) << "the two worn items lead the grid";
    EXPECT_TRUE(game.Visible(Slot(equippedCell) + "/Equip"));

    // One run of the tower, stopped by the player: a ticket is spent and the floor and rank come back.
    const int tickets = user.infinityticket.Value();
    ASSERT_GT(tickets, 0);
    ASSERT_TRUE(game.Tap(std::string(kTabs) + "InfinityStage")) << game.error;
    ASSERT_TRUE(game.Tap(std::string(kPanels) + "InfinityStage/Start")) << game.error;
    EXPECT_EQ(user.infinityticket.Value(), tickets - 1);
    ASSERT_TRUE(document.IsBattle.Value());
    ASSERT_TRUE(game.Visible("Main/Background/StopButton"));
    game.Settle(60 * 20);
    if (document.IsBattle.Value()) {
        ASSERT_TRUE(game.Tap("Main/Background/StopButton")) << game.error;
    }
    ASSERT_TRUE(game.Until([&] { return game.Visible("InfinityResult"); }, 60 * 60));
    ASSERT_TRUE(game.Tap("InfinityResult/Panel/CloseBtn")) << game.error;
    ASSERT_TRUE(game.Until([&] { return !document.IsBattle.Value(); }, 20000));
    ASSERT_TRUE(game.Tap(std::string(kTabs) + "InfinityStage")) << game.error;
    ASSERT_TRUE(game.Until([&] { return user.rank.Value() > 0; }, 20000));
    game.Settle(60);
    EXPECT_GT(user.infinitystage.Value(), 0);
    const std::string header = game.TextOf(std::string(kPanels) + "InfinityStage/Header/Text");
    EXPECT_EQ(header, InfinityStage::HeaderText(user.infinitystage.Value(), user.rank.Value()));
}

} // namespace
// Tall and wide phones get a screen of their own aspect; the tutorial's dim must still leave its targets
// to the player's finger there, or a new player could not take the first step.
TEST(TutorialEndToEnd, TheFirstStepsCanBeTakenOnTallAndWidePhones) {
    for (const Engine::Vec2 display : {Engine::Vec2{1080, 2400}, Engine::Vec2{1536, 2048}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(display.x)) + "x" +
                     std::to_string(static_cast<int>(display.y)));
        WholeGame game("en-US", display);
        ASSERT_TRUE(game.started) << game.error;
        ASSERT_TRUE(game.ReachMain());
        ASSERT_TRUE(game.Visible("Tutorial"));
        ASSERT_TRUE(game.Tap(std::string(kTabs) + "Item")) << game.error;
        EXPECT_TRUE(game.Visible(std::string(kPanels) + "Item"));
    }
}

// Panels are laid out a reference width wide: on a wider phone their content stands in the middle and
// their cards still reach both edges.
TEST(TutorialEndToEnd, PanelsStandInTheMiddleOfWidePhones) {
    for (const Engine::Vec2 display : {Engine::Vec2{1080, 2400}, Engine::Vec2{1536, 2048}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(display.x)) + "x" +
                     std::to_string(static_cast<int>(display.y)));
        WholeGame game("en-US", display);
        ASSERT_TRUE(game.started) << game.error;
        ASSERT_TRUE(game.ReachMain());
        const float width = Engine::Screen::Size().x;
        for (const char* name : {"Stage", "InfinityStage", "Item", "Shop", "Setting"}) {
            SCOPED_TRACE(name);
            const Engine::Node* panel = game.driver->Find(WholeGame::Path(std::string(kPanels) + name));
            ASSERT_NE(panel, nullptr);
            const Engine::Rect column = Engine::ScreenRect(*panel);
            EXPECT_NEAR(column.x + column.width / 2, width / 2, 1.0f);
            const Engine::Node* backdrop = panel->Find("Backdrop");
            ASSERT_NE(backdrop, nullptr);
            const Engine::Rect card = Engine::ScreenRect(*backdrop);
            EXPECT_NEAR(card.x, 0.0f, 1.0f);
            EXPECT_NEAR(card.x + card.width, width, 1.0f);
        }
    }
}

} // namespace Varnel::Testing
