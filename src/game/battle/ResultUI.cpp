/*
 * Runs the battle result screen: its reward list, verdict, advertising buttons and winner burst.
 * Init wires the buttons once and watches the play count for the interstitial. AfterShow refills
 * everything from the shared game state at each showing and reads the verdict from the hero's hit
 * points. The hero and the advertising driver are held by references that can turn empty, so both
 * are looked up again when needed.
 */
#include "game/battle/ResultUI.h"

#include "engine/anim/ParticleSystem.h"
#include "engine/loop/Application.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/ViewManager.h"
#include "game/ads/RewardAds.h"
#include "game/battle/BattleAssets.h"
#include "game/battle/ParticleController.h"
#include "game/battle/UnitController.h"
#include "game/screens/InfiniteScrollView.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "game/util/Utilize.h"

#include <algorithm>
#include <string>

namespace Varnel {

namespace {

constexpr float kWinnerScale = 150.0f;

// The translation used as a format with one argument {0}.
std::string FormatOne(std::string format, const std::string& value) {
    const std::string marker = "{0}";
    // The search resumes behind the inserted value, so a value that itself contains the marker
    // cannot loop forever. "{0} G" with "800" gives "800 G".
    for (auto at = format.find(marker); at != std::string::npos; at = format.find(marker, at + value.size()))
        format.replace(at, marker.size(), value);
    return format;
}

} // namespace

UnitController* FindPlayerUnit() {
    auto* app = Engine::Application::TryCurrent();
    if (app == nullptr) return nullptr;
    Engine::Node* node = app->FindWithTag("Player", Engine::EFind::IncludeInactive);
    return node != nullptr ? node->GetComponent<UnitController>() : nullptr;
}

void CloseResult(UnitController* player) {
    // Only a hero still in the death pose is put back to idle; without a hero the screen closes
    // all the same.
    if (player != nullptr && player->CurrentAnimationName() == "Death") player->PlayAnimation("Idle", true);
    Engine::Views().BackButtonEvent();
}

long long ResultUI::GoldAmount(int atk, int hp) {
    // The larger stat counts: 3 and 5 give 1000, while 2 and 3 would give 600 and are raised to
    // 800. The long long factor keeps the product from overflowing int.
    return std::max<long long>(800, 200LL * std::max(atk, hp));
}

std::size_t ResultUI::RewardCount() const {
    return scrollView != nullptr ? scrollView->itemData.size() : 0;
}

void ResultUI::ShowAds(int rewardType) {
    // The scene may have no advertising driver (or have lost it): every button checks.
    if (!rewardAds) rewardAds = RewardAds::Find();
    // Without a driver the press does nothing; the empty callback means a failed video changes
    // nothing here either.
    if (auto* ads = rewardAds.Get()) ads->Show(static_cast<RewardAds::ERewardType>(rewardType), [] {});
}

void ResultUI::Init() {
    UIBase::Init();
    // The base Init runs on every call, but the rest only once, or each click would be handled
    // twice.
    if (_initialised) return;
    _initialised = true;
    if (scrollView != nullptr) scrollView->Init();
    rewardAds = RewardAds::Find();
    player = FindPlayerUnit();
    // The hero is resolved at the click, not captured as a pointer, so one destroyed meanwhile
    // arrives as null.
    if (closeBtn != nullptr) Subscriptions().Add(closeBtn->OnClick([this] { CloseResult(player.Get()); }));
    if (goldads != nullptr) {
        Subscriptions().Add(
            goldads->OnClick([this] { ShowAds(static_cast<int>(RewardAds::ERewardType::GetGold)); }));
    }
    if (atkads != nullptr) {
        Subscriptions().Add(
            atkads->OnClick([this] { ShowAds(static_cast<int>(RewardAds::ERewardType::ATK)); }));
    }
    if (hpads != nullptr) {
        Subscriptions().Add(
            hpads->OnClick([this] { ShowAds(static_cast<int>(RewardAds::ERewardType::HP)); }));
    }
    Subscriptions().Add(GameDocument::Instance().StagePlayCount.Subscribe([this](const int& count) {
        // Equality, not a threshold: counts past the limit show no interstitial. A nonzero admove
        // turns it off altogether.
        if (count != GameDocument::kInterstitialPlayCount || DataManager::Instance().USER.admove.Value() != 0)
            return;
        if (!rewardAds) rewardAds = RewardAds::Find();
        if (auto* ads = rewardAds.Get()) ads->ShowInterstitialAds();
    }));
}

void ResultUI::AfterShow() {
    if (scrollView != nullptr) {
        // Cleared first, or the rewards of an earlier showing would stay in the list.
        scrollView->ClearItemData();
        for (const auto& entry : GameDocument::Instance().GetItems)
            scrollView->AddItemData(entry.value);
    }

    const auto& user = DataManager::Instance().USER;
    if (goldadsText != nullptr) {
        goldadsText->SetText(FormatOne(Utilize::Instance().GetLocalization("GetGold"),
                                       std::to_string(GoldAmount(user.atk.Value(), user.hp.Value()))));
    }
    if (!player) player = FindPlayerUnit();
    const UnitController* hero = player.Get();
    // A missing hero counts as a defeat, and the return below also skips the burst.
    if (hero == nullptr || hero->hp <= 0) {
        if (_mainText != nullptr) {
            _mainText->SetText("FAIL");
            _mainText->SetColor(Engine::Color::Rgb(0xE0504A));
        }
        return;
    }
    if (_mainText != nullptr) {
        _mainText->SetText("SUCCESS");
        _mainText->SetColor(Engine::Color::Rgb(0xF2A81D));
    }
    auto effect = BattleAssets::Effect("Winner_Effect");
    if (!effect) return;
    // A showing soon after the last may find the old burst still there, as it removes itself only
    // after some seconds; destroying it keeps one at a time.
    if (auto* old = winnerEffect.Get()) old->Destroy();
    Engine::Node& node = GetNode().CreateChild("Winner_Effect", Engine::ETransformKind::Point);
    node.SetLocalScale(Engine::Vec2{kWinnerScale, kWinnerScale});
    auto& particles = node.AddComponent<Engine::ParticleSystem>();
    particles.SetEffect(effect, BattleAssets::EffectSprites(*effect));
    particles.Play();
    node.AddComponent<ParticleController>();
    winnerEffect = &node;
}

} // namespace Varnel
