/*
 * Draws the hero screen and the gold and diamond header from the player record. Subscriptions to
 * the record's values drive the redraws, while a tap on an upgrade button only checks the gold and
 * sends a packet. The stat text comes from the hero's item record together with the upgrade levels
 * and buffs, so several paths end in DoRefreshText.
 */
#include "game/ui/HeroInfoUI.h"

#include "engine/object/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "game/net/ClearStage.h"
#include "game/net/NetworkBase.h"
#include "game/net/StatUpgrade.h"
#include "game/screens/MessageBox.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "game/state/ItemTableGameRules.h"
#include "game/ui/UiImages.h"
#include "game/util/Utilize.h"

#include <limits>
#include <string>

namespace Varnel {

// Multiplies in 64 bits and then clamps to the 32-bit range. Level 3 costs 3000; level 2147484
// would cost 2147484000, which is above 2147483647 and so becomes 2147483647.
std::int64_t HeroInfoUI::UpgradePrice(int level) {
    const std::int64_t price = static_cast<std::int64_t>(level) * 1000;
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    return price > kMax ? kMax : (price < kMin ? kMin : price);
}

void HeroInfoUI::Init() {
    UIBase::Init();
    auto& subs = Subscriptions();
    if (_atkBtn != nullptr) subs += _atkBtn->OnClick([this] { OnUpgrade(EStat::ATK); });
    if (_hpBtn != nullptr) subs += _hpBtn->OnClick([this] { OnUpgrade(EStat::HP); });

    auto& user = DataManager::Instance().USER;
    subs += user.weapon.Subscribe(
        [this](const std::int64_t& id) { DrawEquipment(id, _weaponImg, _weaopnLevel); });
    subs +=
        user.armor.Subscribe([this](const std::int64_t& id) { DrawEquipment(id, _armorImg, _armorLevel); });
    // One level change updates three texts: the button's level, the hero's stats and the price of
    // the next upgrade.
    subs += user.atk.Subscribe([this](const int& level) {
        if (atkBtnText != nullptr) atkBtnText->SetText("Lv " + std::to_string(level));
        DoRefreshText();
        if (atkcost != nullptr) atkcost->SetText(std::to_string(UpgradePrice(level)));
    });
    subs += user.hp.Subscribe([this](const int& level) {
        if (hpBtnText != nullptr) hpBtnText->SetText("Lv " + std::to_string(level));
        DoRefreshText();
        if (hpcost != nullptr) hpcost->SetText(std::to_string(UpgradePrice(level)));
    });
    // The combine reply rewrites the stats through the hero screen.
    Web::NetworkViews::SetHeroInfoRefresh([ref = Engine::ComponentRef<HeroInfoUI>(this)] {
        // This callback is not held in the component's subscriptions, so it looks the screen up
        // through the reference on each call and does nothing when there is none.
        if (auto* hero = ref.Get()) {
            hero->DoRefresh();
            hero->DoRefreshText();
        }
    });
}

void HeroInfoUI::DrawEquipment(std::int64_t invenID, Engine::ImageView* image, Engine::Text* level) {
    const bool shown = invenID != 0;
    if (image != nullptr) image->GetNode().SetActive(shown);
    if (level != nullptr) level->GetNode().SetActive(shown);
    // An unequipped slot is only hidden. The stat text needs no redraw, because a change to 0
    // leaves the equipped id in the hero's record as it was.
    if (!shown) return;
    const auto* entry = GameDocument::Instance().UserItems.Find(invenID);
    // An id no longer owned keeps the last picture shown.
    if (entry != nullptr && *entry) {
        if (image != nullptr) {
            image->SetPreserveAspect(true);
            image->SetSprite(UiImages::GetImage(**entry));
        }
        if (level != nullptr) level->SetText("Lv " + std::to_string((*entry)->grade));
    }
    DoRefreshText();
}

void HeroInfoUI::DoRefreshText() {
    if (mainText == nullptr) return;
    // With no hero owned the text stays as it is.
    if (const auto hero = GameDocument::Instance().GetHero()) mainText->SetText(GetMainStat(*hero));
}

// Compares the gold with the price of the current level: at level 4 the price is 4000, so 3999
// gold shows the shortage message and 4000 sends the request. Neither gold nor level is changed
// here; the texts follow once the player record changes.
void HeroInfoUI::OnUpgrade(EStat stat) {
    auto& user = DataManager::Instance().USER;
    const int level = stat == EStat::ATK ? user.atk.Value() : user.hp.Value();
    if (user.gold.Value() < UpgradePrice(level)) {
        UI::MessageBox::MessageBoxUtility::ShowMessage_OK(
            Utilize::Instance().GetLocalization("goods_shortage_msg"), [] {});
        return;
    }
    // Points to a string literal, so the callback can keep the bare pointer after this method has
    // returned.
    const char* toast = stat == EStat::ATK ? "Success ATK Upgrade" : "Success HP Upgrade";
    Web::StatUpgrade::SendPacket(stat, [toast] { GameDocument::Instance().SetToastMessage(toast); });
}

void MainHeroInfoUI::Start() {
    auto& user = DataManager::Instance().USER;
    auto& subs = Subscriptions();
    subs += user.gold.Subscribe([this](const std::int64_t& v) {
        if (_goldText != nullptr) _goldText->SetText(std::to_string(v));
    });
    subs += user.diamond.Subscribe([this](const int& v) {
        if (_diamondText != nullptr) _diamondText->SetText(std::to_string(v));
    });
    if (_testBtn != nullptr) subs += _testBtn->OnClick([] { Web::ClearStage::SendPacket(1, 1, 10, [] {}); });
}

} // namespace Varnel
