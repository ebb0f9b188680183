/*
 * Drives one running game through its screens in a fixed order, handing each settled screen's name
 * to the callback. The order matters because every leg plays on the state the last one left: the
 * combine needs the untouched starting bag, and the later tabs need the first battle closed. Steps
 * wrapped in the error helper end the tour on failure, while bare waits and taps let it go on.
 * Progress is read from the process-wide game document, not from the screens alone.
 */
#include "ScreenTour.h"

#include "engine/object/Node.h"
#include "engine/ui/RecyclingView.h"
#include "game/screens/InfiniteScrollView.h"
#include "game/screens/MessageBox.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "game/ui/ShopView.h"
#include "game/util/Utilize.h"

#include <algorithm>

namespace Varnel::Testing {

namespace {

// Both prefixes are relative: game.Tap completes them itself, while direct driver calls must wrap
// them in WholeGame::Path.
const std::string kTabs = "Main/Background/Tabs/";
const std::string kPanels = "Main/Background/Panels/";

// Cell numbers are padded to two digits: 3 gives ".../Slot03", 10 gives ".../Slot10".
std::string Slot(int index) {
    return kPanels + "Item/Grid/Slot" + (index < 10 ? "0" : "") + std::to_string(index);
}

bool Step(WholeGame& game, bool ok, const std::string& what) {
    // Puts the step's name before the lower-level error, as in "the bag tab: <driver error>",
    // unless the text already contains it.
    if (!ok && game.error.find(what) == std::string::npos) game.error = what + ": " + game.error;
    return ok;
}

} // namespace

bool TourMainScreens(WholeGame& game, const ScreenVisit& visit) {
    auto& document = GameDocument::Instance();
    if (!Step(game, game.ReachMain(), "the main scene")) return false;
    visit("tutorial-bag");
    if (!Step(game, game.Tap(kTabs + "Item"), "the bag tab")) return false;
    visit("tutorial-combine");
    // Counted before the drag, since a combine turns two items into one: with 4 owned, the wait
    // below looks for 3.
    const int owned = document.InventoryItemCount();
    if (!Step(game, game.driver->Drag(WholeGame::Path(Slot(3)), WholeGame::Path(Slot(2))),
              "the combine drag"))
        return false;
    game.Until([&] { return document.InventoryItemCount() == owned - 1; }, 20000);
    game.Settle(60);
    if (!Step(game, game.Tap(kTabs + "Stage"), "the stage tab")) return false;
    visit("tutorial-stage");
    if (!Step(game, game.Tap(kPanels + "Stage/Stages/Stage1"), "stage 1")) return false;
    visit("popup-stageinfo");
    if (!Step(game, game.Tap("StageInfo/Card/Start"), "the start button")) return false;
    game.Settle(60 * 3);
    visit("battle");
    // Until gives up only when both the 18000 frames and its wall-clock cap are spent, so a slow
    // machine gets longer.
    if (!Step(game, game.Until([&] { return game.Visible("BattleResult"); }, 60 * 60 * 5),
              "the battle's result"))
        return false;
    game.Settle(60);
    visit("battle-result");
    if (!Step(game, game.Tap("BattleResult/Panel/CloseBtn"), "the result's close button")) return false;
    game.Until([&] { return !document.IsBattle.Value(); }, 20000);
    game.Settle(90);

    visit("main");
    // Setting must stay last: the language button tapped next lies in that panel.
    for (const char* tab : {"Stage", "InfinityStage", "Item", "Shop", "Setting"}) {
        if (!Step(game, game.Tap(kTabs + tab), std::string("the tab ") + tab)) return false;
        visit(std::string("tab-") + tab);
    }

    // The popups, each opened from its tab and closed with the back key.
    const auto back = [&] {
        game.driver->Back();
        game.Settle(40);
    };
    if (!Step(game, game.Tap("Main/Background/Panels/Setting/Language"), "the language button")) return false;
    visit("popup-language");
    back();
    // No visit here, as the tutorial leg already reported this popup; it is only opened and closed
    // again.
    if (!Step(game, game.Tap(kTabs + "Stage"), "the stage tab")) return false;
    if (!Step(game, game.Tap(kPanels + "Stage/Stages/Stage1"), "stage 1")) return false;
    back();
    if (!Step(game, game.Tap(kTabs + "Item"), "the bag tab")) return false;
    if (!Step(game, game.Tap(Slot(0)), "the first cell")) return false;
    visit("popup-iteminfo");
    if (!Step(game, game.Tap("ItemInfo/Card/Sell"), "the sell button")) return false;
    visit("message-ok");
    back();
    // One back for the message, one for the item detail beneath it.
    back();
    // Worn items lead the grid, so cell 2 is the first that is not worn and its sell button asks
    // yes or no.
    if (!Step(game, game.Tap(Slot(2)), "the third cell")) return false;
    if (!Step(game, game.Tap("ItemInfo/Card/Sell"), "the sell button")) return false;
    visit("message-yesno");
    back();
    back();
    if (!Step(game, game.Tap(kTabs + "Shop"), "the shop tab")) return false;
    const auto* panel = game.driver->Find(WholeGame::Path(kPanels + "Shop"));
    const auto* shop = panel != nullptr ? panel->GetComponent<ShopView>() : nullptr;
    auto* firstRow = shop != nullptr && shop->scrollView != nullptr && shop->scrollView->listview != nullptr
                         ? shop->scrollView->listview->ShownItemByIndex(0)
                         : nullptr;
    if (firstRow == nullptr) {
        game.error = "no shop row";
        return false;
    }
    // Only ever raises the balance: 120 becomes 5000, 7000 stays. It must precede the draw, which
    // costs diamonds.
    DataManager::Instance().USER.diamond.SetValue(
        std::max(DataManager::Instance().USER.diamond.Value(), 5000));
    game.Settle(5);
    // The node's path is already complete, so the driver is called directly; that skips Tap's
    // settling, hence the explicit one after it.
    if (!Step(game, game.driver->Tap(firstRow->GetNode().Path()), "the first shop row")) return false;
    game.Settle(40);
    visit("popup-shopdetail");
    back();
    if (!Step(game, game.Tap(kPanels + "Shop/Gacha"), "the draw button")) return false;
    game.Until([&] { return game.Visible("GachaResult"); }, 20000);
    game.Settle(40);
    visit("popup-gacharesult");
    back();
    if (!Step(game, game.Tap(kTabs + "InfinityStage"), "the tower tab")) return false;
    if (!Step(game, game.Tap(kPanels + "InfinityStage/Start"), "the tower's start")) return false;
    game.Settle(60 * 4);
    visit("infinity-battle");
    // The run may already have ended by itself, leaving nothing to stop.
    if (document.IsBattle.Value()) game.Tap("Main/Background/StopButton");
    game.Until([&] { return game.Visible("InfinityResult"); }, 60 * 60);
    game.Settle(40);
    visit("infinity-result");
    game.Tap("InfinityResult/Panel/CloseBtn");
    game.Until([&] { return !document.IsBattle.Value(); }, 20000);
    game.Settle(40);
    if (!Step(game, game.Tap(kTabs + "InfinityStage"), "the tower tab")) return false;
    game.Settle(60);
    visit("tab-InfinityStage-ranked");

    // The messages of failed events and sign-ins, each as the player reads it.
    UI::MessageBox::MessageBoxUtility::ShowMessage_RETRY(
        Utilize::Instance().GetLocalization("Net_Unavailable"), [] {}, [] {});
    game.Settle(40);
    visit("message-Net_Unavailable");
    back();
    // Each term is both the localization key and the visit name's ending.
    for (const char* term : {"Net_SessionEnded", "Net_Suspended", "Net_Error", "Refused_Gold",
                             "Refused_Diamond", "Refused_Ticket", "Refused_Battle", "Refused_Bonus",
                             "Refused_Item", "Refused_Generic", "Ads_Limit_Msg", "Login_GameServices_Failed",
                             "Login_GameServices_Off", "Link_Failed", "Link_Failed_InUse"}) {
        UI::MessageBox::MessageBoxUtility::ShowMessage_OK(Utilize::Instance().GetLocalization(term), [] {});
        game.Settle(40);
        visit(std::string("message-") + term);
        back();
    }
    // The detail of an item with a match in the bag offers the combine at its price.
    if (!Step(game, game.Tap(kTabs + "Item"), "the bag tab")) return false;
    for (int cell = 0; cell < 10; ++cell) {
        // A failed tap opened no popup, so back is skipped too. It may leave text in game.error,
        // so only the return value tells success.
        if (!game.Tap(Slot(cell))) continue;
        game.Settle(40);
        if (game.Visible("ItemInfo/Card/Combine")) {
            visit("popup-iteminfo-combine");
            back();
            break;
        }
        back();
    }
    return true;
}

} // namespace Varnel::Testing
