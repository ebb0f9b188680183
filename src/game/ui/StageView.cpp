/*
 * Lets the player pick a mode and a stage, checks the choice against the player's progress and
 * starts the battle. Progress is one number p: p / 5 is the mode index being played and p % 5 the
 * furthest open stage in it. Modes are 1 to 3 in the preferences and the player record, but 0 to 2
 * as toggle and button-state indices. A stage button stores its stage in the info popup and shows
 * it; the popup lists preview items for the stored mode, and its start button makes the final
 * check.
 */
#include "game/ui/StageView.h"

#include "engine/object/Node.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ViewManager.h"
#include "game/ads/RewardAds.h"
#include "game/screens/InfiniteScrollView.h"
#include "game/screens/MessageBox.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "game/ui/MainSceneLinks.h"
#include "game/ui/UiImages.h"
#include "game/util/Utilize.h"
#include "tables/TableManager.h"

#include <algorithm>
#include <string>

namespace Varnel {

namespace {

constexpr const char* kSceneMain = "SceneMain";
constexpr const char* kModePref = "mode";

using UI::MessageBox::MessageBoxUtility;

void ShowTerm(const char* term) {
    MessageBoxUtility::ShowMessage_OK(Utilize::Instance().GetLocalization(term), [] {});
}

StageInfoUI* FindStageInfo() {
    auto* element = Engine::Views().FirstElement(StageInfoUI::kElement, kSceneMain);
    return element != nullptr ? element->GetNode().GetComponent<StageInfoUI>() : nullptr;
}

void SetShown(Engine::Node* node, bool shown) {
    if (node != nullptr) node->SetActive(shown);
}

} // namespace

// ---- StageView

int StageView::StoredMode() {
    auto* prefs = Engine::PlayerPrefs::Current();
    const int stored = prefs != nullptr ? prefs->GetInt(kModePref, 1) : 1;
    // Mode 0 would give monsters no hit points, and a mode not yet reached would make the clear refused.
    const int reached = std::max(1, DataManager::Instance().USER.mode.Value());
    return std::clamp(stored, 1, std::min(reached, 3));
}

void StageView::OnEnable() {
    const int mode = StoredMode();
    if (modeToggles[mode - 1] != nullptr) modeToggles[mode - 1]->SetIsOn(true);
    // The group switches the others off only once its toggles are enabled, which may come after this.
    for (int i = 0; i < 3; ++i) {
        if (i != mode - 1 && modeToggles[i] != nullptr) modeToggles[i]->SetIsOn(false);
    }
    const int reached = DataManager::Instance().USER.mode.Value();
    for (int i = 0; i < 3; ++i) {
        // With mode 2 reached, toggles 0 and 1 can be pressed and toggle 2 cannot.
        if (modeToggles[i] != nullptr) modeToggles[i]->SetInteractable(i <= reached - 1);
    }
    // The choice is read back from the toggles; index 2 is the result when neither of the first
    // two is on.
    int chosen = 2;
    if (modeToggles[0] != nullptr && modeToggles[0]->IsOn())
        chosen = 0;
    else if (modeToggles[1] != nullptr && modeToggles[1]->IsOn())
        chosen = 1;
    // Called directly rather than left to the toggle handlers, which Start connects and which may
    // not exist yet on the first enabling.
    SetButtonsState(chosen);
}

// Takes the mode as an index from 0. With p = 7 the frontier is 1: mode 0 is fully open, mode 2
// fully locked, and mode 1 shows locks on stages 3 and 4, since p % 5 is 2. At p = 15 the frontier
// is 3 and all three modes are open.
void StageView::SetButtonsState(int mode) {
    const int p = DataManager::Instance().USER.stage.Value();
    const int frontier = p / 5;
    // Every branch sets the buttons, so a reached mode's stages work again after an unreached one.
    if (mode < frontier) {
        for (auto* lock : stagelockimgs)
            SetShown(lock, false);
        for (auto* button : stageBtns) {
            if (button != nullptr) button->SetInteractable(true);
        }
    } else if (mode > frontier) {
        for (auto* lock : stagelockimgs)
            SetShown(lock, true);
        for (auto* button : stageBtns) {
            if (button != nullptr) button->SetInteractable(false);
        }
    } else {
        for (int i = 0; i < 5; ++i) {
            SetShown(stagelockimgs[i], p % 5 < i);
            // Buttons under a lock stay pressable in the frontier mode; the info popup opens for
            // them and its OnStart refuses with a message.
            if (stageBtns[i] != nullptr) stageBtns[i]->SetInteractable(true);
        }
    }
}

void StageView::Start() {
    battleController = MainSceneLinks::FindBattleController();
    rewardAds = RewardAds::Find();
    auto& subs = Subscriptions();
    for (int i = 0; i < 5; ++i) {
        if (stageBtns[i] == nullptr) continue;
        // The button's index becomes the stage, and OnStart compares that value with p % 5, so the
        // array order must follow the stage order.
        const auto stage = static_cast<EStage>(i);
        subs += stageBtns[i]->OnClick([this, stage] {
            if (stage == EStage::Stage1) GameDocument::Instance().SetTutorialState(ETutorial::BattleStart);
            ShowInfoUI(stage);
        });
    }
    for (int i = 0; i < 3; ++i) {
        if (modeToggles[i] == nullptr) continue;
        subs += modeToggles[i]->OnValueChanged([this, i](const bool& on) {
            // A switch between toggles also reports the one going off; ignoring it leaves a single
            // write, for the mode now on.
            if (!on) return;
            if (auto* prefs = Engine::PlayerPrefs::Current()) prefs->SetInt(kModePref, i + 1);
            SetButtonsState(i);
        });
    }
}

// The stage must be set before the popup is shown, because the preview cells and OnStart read it
// from there.
void StageView::ShowInfoUI(EStage eStage) {
    if (auto* info = FindStageInfo()) info->eStage = eStage;
    Engine::Views().Show(StageInfoUI::kElement, kSceneMain, /*addToNavigationHistory=*/true, false);
}

void StageView::BattleStart(EStage eStage) {
    if (battleController != nullptr) battleController->BattleStart(eStage);
}

// ---- StageInfoUI

std::vector<int> StageInfoUI::PreviewKeys(int mode) {
    switch (mode) {
    case 1:
        return {21, 22, 28, 29};
    case 2:
        return {23, 24, 30, 31};
    case 3:
        return {25, 32};
    default:
        return {};
    }
}

void StageInfoUI::Init() {
    UIBase::Init();
    rewardAds = RewardAds::Find();
    if (scrollView != nullptr) scrollView->Init();
    battleController = MainSceneLinks::FindBattleController();
    auto& subs = Subscriptions();
    if (startBtn != nullptr) subs += startBtn->OnClick([this] { OnStart(); });
    if (atkAdsBtn != nullptr) subs += atkAdsBtn->OnClick([] { RewardAds::OfferBuff(EStat::ATK); });
    if (hpAdsBtn != nullptr) subs += hpAdsBtn->OnClick([] { RewardAds::OfferBuff(EStat::HP); });
}

// The mode is read again at each showing, since the player may have changed it in between.
// Clearing first removes the previous mode's items.
void StageInfoUI::AfterShow() {
    if (scrollView == nullptr) return;
    scrollView->ClearItemData();
    mode = StageView::StoredMode();
    const auto& table = TableManager::Instance().ItemTable;
    if (!table) return;
    for (const int key : PreviewKeys(mode)) {
        // A key with no row in the table is skipped, so the preview just gets shorter.
        if (const auto* row = table->Find(key); row != nullptr && *row)
            scrollView->AddItemData(std::const_pointer_cast<ItemTable::Data>(*row));
    }
}

// Each refusal returns before the popup is closed, so the player stays on it after the message.
void StageInfoUI::OnStart() {
    const auto& user = DataManager::Instance().USER;
    const int m = user.mode.Value();
    const int p = user.stage.Value();
    // A mode below the one reached is open in full; in the reached mode the stage may be at most p
    // % 5. With m = 2 and p = 7, mode 1 allows any stage, while mode 2 allows stages 0 to 2 and
    // refuses 3.
    const bool open = StageView::StoredMode() < m || p % 5 >= static_cast<int>(eStage);
    if (!open) {
        ShowTerm("Stage_Error_Msg");
        return;
    }
    if (GameDocument::Instance().InventoryItemCount() >= kInventoryLimit) {
        ShowTerm("Item_Max_Msg");
        return;
    }
    // The popup is closed before the battle is started, so it does not remain in front of it.
    Engine::Views().BackButtonEvent();
    if (GameDocument::Instance().IsTutorial) GameDocument::Instance().SetTutorialState(ETutorial::End);
    // A second lookup covers a battle controller that was not there yet when Init ran.
    if (battleController == nullptr) battleController = MainSceneLinks::FindBattleController();
    if (battleController != nullptr) battleController->BattleStart(eStage);
}

// ---- AcuItemPrefab

void AcuItemPrefab::Init() {
    if (infoUI == nullptr) infoUI = FindStageInfo();
    Subscriptions() +=
        ItemInfo.SubscribeSkipCurrent([this](const std::shared_ptr<const ItemTable::Data>& row) {
            if (!row) return;
            if (itemImg != nullptr) {
                itemImg->SetPreserveAspect(true);
                itemImg->SetSprite(UiImages::GetImage(*row));
            }
            // The level shown is the numeric value of the stage chosen in the popup, not a
            // property of the item; without a popup it is 0.
            const int stage = infoUI != nullptr ? static_cast<int>(infoUI->eStage) : 0;
            if (level != nullptr) level->SetText("Lv : " + std::to_string(stage));
        });
}

// The cast is unchecked, so the list must hold ItemTable rows, as AfterShow supplies.
void AcuItemPrefab::SetData(const UI::ScrollView::ScrollData& item) {
    ItemInfo.SetValue(std::static_pointer_cast<const ItemTable::Data>(item));
}

} // namespace Varnel
