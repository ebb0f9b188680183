/*
 * Fills the shop grid from the shop table and carries a tapped row, or a drawn item, to its popup.
 * Refresh hands the rows to the scroll view, whose cells receive them through SetData and redraw
 * when their observable changes. A tap passes the row to the detail popup, which sends the
 * exchange request; a draw sends its own request and passes the returned item to the result popup.
 * In both cases the popup's observable is set before the view is shown, so it opens with its new
 * content.
 */
#include "game/ui/ShopView.h"

#include "engine/object/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "engine/ui/ViewManager.h"
#include "game/ads/RewardAds.h"
#include "game/net/GachaItem.h"
#include "game/net/GetGoldFromDiamond.h"
#include "game/screens/InfiniteScrollView.h"
#include "game/screens/MessageBox.h"
#include "game/screens/OnClickAction.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "game/state/ItemTableGameRules.h"
#include "game/ui/UiEffects.h"
#include "game/ui/UiImages.h"
#include "game/util/Utilize.h"
#include "tables/TableManager.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace Varnel {

namespace {

constexpr const char* kSceneMain = "SceneMain";

using UI::MessageBox::MessageBoxUtility;

void ShowShortage() {
    MessageBoxUtility::ShowMessage_OK(Utilize::Instance().GetLocalization("goods_shortage_msg"), [] {});
}

// Gives null when the element is not registered or its node lacks the component. Callers then skip
// handing over data but still ask for the view to be shown.
template <typename Screen> Screen* FirstScreen(const char* element) {
    auto* found = Engine::Views().FirstElement(element, kSceneMain);
    return found != nullptr ? found->GetNode().GetComponent<Screen>() : nullptr;
}

} // namespace

std::string GetName(const ShopTable::Data& row) {
    return Utilize::Instance().GetLocalization(row.name);
}

// ---- ShopView

int ShopView::ColumnCount(float width, int itemsize) {
    if (itemsize <= 0 || !std::isfinite(width)) return 1;
    return std::max(1, static_cast<int>(std::floor(width / static_cast<float>(itemsize))));
}

// With atk 3 and hp 5 the amount is 1000; up to a best stat of 4 the floor of 800 holds. The stat
// is widened before multiplying, since 200 times a stat above 10,737,418 would overflow a 32-bit
// int.
std::int64_t ShopView::GoldAdsAmount(int atk, int hp) {
    return std::max<std::int64_t>(800, 200 * static_cast<std::int64_t>(std::max(atk, hp)));
}

void ShopView::Start() {
    const float width = rectTransform != nullptr ? rectTransform->RectSize().x : GetNode().RectSize().x;
    // The grid needs its cell size and column count before Refresh adds rows, so this comes first.
    if (scrollView != nullptr) scrollView->Init(static_cast<float>(itemsize), ColumnCount(width, itemsize));
    rewardAds = RewardAds::Find();
    auto& subs = Subscriptions();
    if (goldAds != nullptr) {
        subs += goldAds->OnClick([] {
            // Looked up again at the press, so an ads object that appears after Start is still
            // found.
            if (auto* ads = RewardAds::Find()) ads->Show(RewardAds::ERewardType::GetGold, [] {});
        });
    }
    if (gachaBtn != nullptr) subs += gachaBtn->OnClick([this] { OnGacha(); });
    _started = true;
    Refresh();
}

void ShopView::OnEnable() {
    // The first showing is filled by Start, once the grid is set up.
    if (_started) Refresh();
}

// Runs at Start and on each later enabling, so the gold amount follows the player's current stats.
// The list is emptied first, otherwise each showing would append the whole table again.
void ShopView::Refresh() {
    if (scrollView != nullptr) {
        scrollView->ClearItemData();
        if (const auto& table = TableManager::Instance().ShopTable) {
            for (const auto& [key, row] : *table)
                scrollView->AddItemData(std::const_pointer_cast<ShopTable::Data>(row));
        }
    }
    if (goldAdsText != nullptr) {
        const auto& user = DataManager::Instance().USER;
        const std::string format = Utilize::Instance().GetLocalization("GetGold");
        std::string text;
        try {
            // The format comes from the translation at run time, so fmt cannot check it when
            // compiling and reports a bad placeholder by throwing.
            text = fmt::format(fmt::runtime(format), GoldAdsAmount(user.atk.Value(), user.hp.Value()));
        } catch (const fmt::format_error&) {
            text = format; // a damaged translation shows as it stands
        }
        goldAdsText->SetText(text);
    }
}

// Both conditions are tested before any request goes out. Exactly 80 diamonds are enough, and an
// inventory of 20 items is already full. No diamonds are deducted here.
void ShopView::OnGacha() {
    auto& user = DataManager::Instance().USER;
    if (user.diamond.Value() < kDrawPrice) {
        ShowShortage();
        return;
    }
    if (GameDocument::Instance().InventoryItemCount() >= kInventoryLimit) {
        MessageBoxUtility::ShowMessage_OK(Utilize::Instance().GetLocalization("Item_Max_Msg"), [] {});
        return;
    }
    // The result popup opens from the reply, not from the press. The callback captures nothing, so
    // it does not depend on this view still existing.
    Web::GachaItem::SendPacket([](const std::shared_ptr<ItemTable::Data>& item) {
        if (auto* result = FirstScreen<GachaResultUI>(GachaResultUI::kElement))
            result->ItemInfo.SetValue(item);
        Engine::Views().Show(GachaResultUI::kElement, kSceneMain, /*addToNavigationHistory=*/true, false);
    });
}

// ---- ShopPrefab

void ShopPrefab::Init() {
    // References left unset are taken from the cell's own node; those already assigned are kept.
    if (background == nullptr) background = GetNode().GetComponent<Engine::ImageView>();
    if (clickAction == nullptr) clickAction = GetNode().GetComponent<OnClickAction>();
    auto& subs = Subscriptions();
    if (clickAction != nullptr)
        subs += clickAction->OnClickEventHandler.Connect(
            [this](const Engine::PointerEventData& d) { OnClick(d); });
    subs += ShopData.SubscribeSkipCurrent([this](const ShopRow& row) { Draw(row); });
}

// The cast is unchecked: the list feeding these cells must hold ShopTable rows and nothing else.
void ShopPrefab::SetData(const UI::ScrollView::ScrollData& item) {
    ShopData.SetValue(std::static_pointer_cast<const ShopTable::Data>(item));
}

void ShopPrefab::Draw(const ShopRow& row) {
    if (!row) return;
    const bool diamond = row->paytype == EPayType::Diamond;
    if (diamondImg != nullptr) diamondImg->SetActive(diamond);
    if (name != nullptr) name->SetText(GetName(*row));
    if (diamond) {
        if (background != nullptr) {
            // If the sprite cannot be found, the background keeps the one it has.
            if (auto sprite = UiImages::ItemsSprite("UI_Button_Blue"); sprite.Valid())
                background->SetSprite(sprite);
        }
        if (cost != nullptr) cost->SetText(std::to_string(row->consume));
    }
    if (shopImg != nullptr) {
        shopImg->SetPreserveAspect(true);
        shopImg->SetSprite(UiImages::GetImage(*row));
    }
}

// The comparison is strict, so a row costing 100 opens with exactly 100 diamonds. Rows with
// another pay type skip the balance check.
void ShopPrefab::OnClick(const Engine::PointerEventData&) {
    const ShopRow row = ShopData.Value();
    if (!row) return;
    if (row->paytype == EPayType::Diamond && row->consume > DataManager::Instance().USER.diamond.Value()) {
        ShowShortage();
        return;
    }
    if (auto* detail = FirstScreen<ShopDetailItem>(ShopDetailItem::kElement)) detail->ShopData.SetValue(row);
    Engine::Views().Show(ShopDetailItem::kElement, kSceneMain, /*addToNavigationHistory=*/true, false);
}

// ---- ShopDetailItem

void ShopDetailItem::Init() {
    UIBase::Init();
    auto& subs = Subscriptions();
    subs += ShopData.SubscribeSkipCurrent([this](const ShopRow& row) {
        if (!row) return;
        if (itemImg != nullptr) {
            itemImg->SetPreserveAspect(true);
            itemImg->SetSprite(UiImages::GetImage(*row));
        }
        if (mainText != nullptr) mainText->SetText(GetName(*row));
    });
    if (buyBtn != nullptr) subs += buyBtn->OnClick([this] { OnBuy(); });
}

// The popup closes at once without waiting for the reply; the message appears later, when the
// request calls back. A row that is not paid in diamonds, or no row, just closes the popup.
void ShopDetailItem::OnBuy() {
    const ShopRow row = ShopData.Value();
    if (row && row->paytype == EPayType::Diamond) {
        Web::GetGoldFromDiamond::SendPacket(row->key,
                                            [] { MessageBoxUtility::ShowMessage_OK("구매 완료", [] {}); });
    }
    Engine::Views().BackButtonEvent();
}

// ---- GachaResultUI

void GachaResultUI::Init() {
    UIBase::Init();
    // Each item delivered here also spawns the effect on the image's node, so setting ItemInfo is
    // what triggers it.
    Subscriptions() += ItemInfo.SubscribeSkipCurrent([this](const std::shared_ptr<ItemTable::Data>& item) {
        if (!item) return;
        if (itemImg != nullptr) {
            itemImg->SetPreserveAspect(true);
            itemImg->SetSprite(UiImages::GetImage(*item));
            UiEffects::Spawn("SuccessUpgrade", itemImg->GetNode());
        }
        if (itemText != nullptr) itemText->SetText(GetMainStat(*item));
    });
}

} // namespace Varnel
