/*
 * Drives the infinity tab from the user record and the leaderboard reply. A refresh empties the
 * list and writes the header at once, then requests the board; rows are added only when the reply
 * callback runs, read from the shared rankList of GameDocument. A row gets its entry through an
 * observable, and the subscription made in its Init turns the entry into text. Starting a run
 * spends one ticket in the local user record and then calls the battle link.
 */
#include "game/ui/InfinityStage.h"

#include "engine/object/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/ads/RewardAds.h"
#include "game/screens/InfiniteScrollView.h"
#include "game/screens/MessageBox.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "game/ui/MainSceneLinks.h"
#include "game/util/Utilize.h"

#include <fmt/format.h>

namespace Varnel {

namespace {

using UI::MessageBox::MessageBoxUtility;

void ShowTerm(const char* term) {
    MessageBoxUtility::ShowMessage_OK(Utilize::Instance().GetLocalization(term), [] {});
}

} // namespace

std::string InfinityStage::HeaderText(int floor, int rank) {
    return fmt::format("FLOOR : {0}\nRANK : {1}", floor, rank);
}

void InfinityStage::Start() {
    if (scrollView != nullptr) scrollView->Init();
    infinityController = MainSceneLinks::FindInfinityController();
    rewardAds = RewardAds::Find();
    auto& subs = Subscriptions();
    if (ticketRefillBtn != nullptr) {
        // Like the other buttons, nothing without a driver.
        subs += ticketRefillBtn->OnClick([] {
            if (auto* ads = RewardAds::Find()) ads->Show(RewardAds::ERewardType::GetTicket, [] {});
        });
    }
    if (startBtn != nullptr) subs += startBtn->OnClick([this] { OnStart(); });
    if (atkbuffBtn != nullptr) subs += atkbuffBtn->OnClick([] { RewardAds::OfferBuff(EStat::ATK); });
    if (hpbuffBtn != nullptr) subs += hpbuffBtn->OnClick([] { RewardAds::OfferBuff(EStat::HP); });
    _started = true;
    Refresh();
}

void InfinityStage::OnEnable() {
    // The first showing is filled by Start, once the list is set up.
    if (_started) Refresh();
}

void InfinityStage::Refresh() {
    if (scrollView != nullptr) scrollView->ClearItemData();
    if (emptyRanking != nullptr) emptyRanking->SetActive(true);
    const auto& user = DataManager::Instance().USER;
    if (headerText != nullptr) headerText->SetText(HeaderText(user.infinitystage.Value(), user.rank.Value()));
    // The reply can arrive after this tab is gone, so the callback holds a ComponentRef and tests
    // it instead of capturing this.
    Engine::ComponentRef<InfinityStage> self(this);
    Web::GetLeaderBoard::SendPacket([self] {
        auto* tab = self.Get();
        if (tab == nullptr || tab->scrollView == nullptr) return;
        for (const auto& entry : GameDocument::Instance().rankList)
            tab->scrollView->AddItemData(std::make_shared<Web::GetLeaderBoard::RankInfo>(entry));
        if (tab->emptyRanking != nullptr)
            tab->emptyRanking->SetActive(GameDocument::Instance().rankList.empty());
    });
}

void InfinityStage::OnStart() {
    auto& user = DataManager::Instance().USER;
    // Looked up again when Start found nothing, so a driver that appears after this tab can still
    // be used.
    if (infinityController == nullptr) infinityController = MainSceneLinks::FindInfinityController();
    // A run already going (or still waiting for its clear) must not spend a second ticket.
    if (GameDocument::Instance().IsBattle.Value() ||
        (infinityController != nullptr && infinityController->IsInfinityBattle()))
        return;
    // The last ticket is usable: a count of 1 passes and drops to 0, while 0 shows the message and
    // leaves the count alone.
    if (user.infinityticket.Value() <= 0) {
        ShowTerm("goods_shortage_msg");
        return;
    }
    user.infinityticket.SetValue(user.infinityticket.Value() - 1);
    if (infinityController != nullptr) infinityController->BattleStart();
}

void InfinityRankPrefab::Init() {
    // The initial value is an empty pointer, so it is skipped here and a null entry is ignored
    // below; the labels change only once SetData stores a real entry.
    Subscriptions() += rankinfo.SubscribeSkipCurrent(
        [this](const std::shared_ptr<const Web::GetLeaderBoard::RankInfo>& info) {
            if (!info) return;
            if (rank != nullptr) rank->SetText(fmt::format("Rank : {0}", info->rank));
            if (floor != nullptr) floor->SetText(fmt::format("Floor : {0}", info->floor));
            if (country != nullptr) country->SetText(fmt::format("Country : {0}", info->country));
        });
}

void InfinityRankPrefab::SetData(const UI::ScrollView::ScrollData& item) {
    // The cast is unchecked, so a list using this row must be fed RankInfo items only, as Refresh
    // does.
    rankinfo.SetValue(std::static_pointer_cast<const Web::GetLeaderBoard::RankInfo>(item));
}

} // namespace Varnel
