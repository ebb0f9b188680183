/*
 * Shows one owned item and sends the equip, sell and combine requests for it. Whoever opens the
 * detail sets ItemInfo, and the subscription from Init redraws the picture, stats, price and
 * rarity letter. The button handlers read ItemInfo again when pressed, so they act on the item
 * shown at that moment. Replies close the detail through BackIfOnTop, which looks at the view
 * history and not at this object, so those callbacks capture no instance.
 */
#include "game/ui/ItemInfoUI.h"

#include "engine/object/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "engine/ui/ViewManager.h"
#include "game/net/EquipItem.h"
#include "game/net/ItemCombine.h"
#include "game/net/SellItem.h"
#include "game/screens/MessageBox.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "game/state/IGameShell.h"
#include "game/state/ItemTableGameRules.h"
#include "game/ui/ItemView.h"
#include "game/ui/UiImages.h"
#include "game/util/ExtensionMethods.h"
#include "game/util/Utilize.h"
#include "tables/EquipTable.h"

#include <fmt/format.h>

namespace Varnel {

using UI::MessageBox::MessageBoxUtility;

void ItemInfoUI::Init() {
    UIBase::Init();
    auto& subs = Subscriptions();
    subs +=
        ItemInfo.SubscribeSkipCurrent([this](const std::shared_ptr<ItemTable::Data>& item) { Draw(item); });
    if (equipBtn != nullptr) subs += equipBtn->OnClick([this] { OnEquip(); });
    if (sellBtn != nullptr) subs += sellBtn->OnClick([this] { OnSell(); });
    if (combineBtn != nullptr) subs += combineBtn->OnClick([this] { OnCombine(); });
}

std::int64_t ItemInfoUI::CombinePrice(int grade) {
    // The price rises by kCombineGold per level: grade 0 costs 500 * 1 = 500 gold, grade 3 costs
    // 500 * 4 = 2000. Widening before the addition keeps even the largest int grade from
    // overflowing.
    return kCombineGold * (static_cast<std::int64_t>(grade) + 1);
}

std::shared_ptr<ItemTable::Data> ItemInfoUI::CombinePartner() const {
    const auto item = ItemInfo.Value();
    if (!item) return nullptr;
    for (const auto& entry : GameDocument::Instance().UserItems) {
        // The pointer test skips the shown record itself; CanCombine also compares invenID, so a
        // second record with the same id is refused too.
        if (entry.value && entry.value != item && ItemSlot::CanCombine(item, entry.value)) return entry.value;
    }
    return nullptr;
}

void ItemInfoUI::OnCombine() {
    const auto item = ItemInfo.Value();
    // Searched again at the press, because the owned items may have changed since Draw decided to
    // show the button.
    const auto partner = CombinePartner();
    if (!item || !partner) return;
    auto& texts = Utilize::Instance();
    // Owning exactly the price is enough: at grade 1, 1000 gold passes and 999 is refused.
    if (DataManager::Instance().USER.gold.Value() < CombinePrice(item->grade)) {
        MessageBoxUtility::ShowMessage_OK(texts.GetLocalization("Refused_Gold"), [] {});
        return;
    }
    Web::ItemCombine::SendPacket(item->invenID, partner->invenID, [] {
        GameShell::Get()->PlaySound("SuccessUpgrade", 1.0f);
        BackIfOnTop();
    });
}

void ItemInfoUI::Draw(const std::shared_ptr<ItemTable::Data>& item) {
    if (!item) return;
    if (itemImg != nullptr) {
        itemImg->SetPreserveAspect(true);
        itemImg->SetSprite(UiImages::GetImage(*item));
    }
    if (mainText != nullptr) mainText->SetText(GetMainStat(*item));
    const bool combinable = CombinePartner() != nullptr;
    if (combineBtn != nullptr) combineBtn->GetNode().SetActive(combinable);
    if (combineTxt != nullptr && combinable) {
        const std::string text = Utilize::Instance().GetLocalization("Combine_Price");
        const std::string price =
            ExtensionMethods::FormatGroupedNumber(static_cast<double>(CombinePrice(item->grade)));
        std::string caption;
        // The localized text is a format string known only at run time, so a malformed one makes
        // fmt throw. The price is then appended to the raw text, which keeps it visible to the
        // player.
        try {
            caption = fmt::format(fmt::runtime(text), price);
        } catch (const fmt::format_error&) {
            caption = text + " " + price;
        }
        combineTxt->SetText(caption);
    }
    if (gradeTxt != nullptr && item->equipTable) {
        const auto letter = EquipTableData::GradeLetter(item->equipTable->grade);
        if (!letter.empty()) gradeTxt->SetText(std::string(letter));
    }
}

void ItemInfoUI::BackIfOnTop() {
    auto& views = Engine::Views();
    const auto& history = views.NavigationHistory();
    // Calling back() on an empty history would be undefined behaviour.
    if (history.empty()) return;
    const auto& top = history.back();
    if (top.elementName == kElement && top.elementCategory == kCategory) views.BackButtonEvent();
}

void ItemInfoUI::OnEquip() {
    const auto item = ItemInfo.Value();
    if (!item || !item->equipTable) return;
    Web::EquipItem::SendPacket(item->equipTable->type, item->invenID, [] { BackIfOnTop(); });
}

void ItemInfoUI::OnSell() {
    const auto item = ItemInfo.Value();
    if (!item) return;
    auto& texts = Utilize::Instance();
    if (IsEquip(*item)) {
        MessageBoxUtility::ShowMessage_OK(texts.GetLocalization("Discard_Error01"), [] {});
        return;
    }
    // Only the id is captured, so the answer applies to the item the question was about even if
    // ItemInfo changes meanwhile.
    const std::int64_t id = item->invenID;
    MessageBoxUtility::ShowMessage_YESNO(
        texts.GetLocalization("Discard_Error02"),
        [id] {
            Web::SellItem::SendPacket(id, [] { BackIfOnTop(); });
            // Closes without waiting for the reply; whichever of the two calls comes second does
            // nothing when the detail is no longer on top.
            BackIfOnTop();
        },
        [] {});
}

} // namespace Varnel
