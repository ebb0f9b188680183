/*
 * Connects the game's screens with the advertising service. Show stores the wanted reward in
 * eRewardType and starts the video; if it is watched to the end, OnRewarded reads that value and
 * sends the matching packet. Handlers on the rewarded video are static and look up the live driver
 * through Find, because the video belongs to the service, while the interstitial's handlers are
 * bound to this driver and replaced with each request. A failed load of either video starts a
 * coroutine that waits and then loads again. The service must exist before Start runs, or Start
 * loads nothing.
 */
#include "game/ads/RewardAds.h"

#include "engine/loop/Application.h"
#include "engine/object/Node.h"
#include "engine/platform/IPlatform.h"
#include "game/net/IBackend.h"
#include "game/net/RewardGold.h"
#include "game/net/RewardTicket.h"
#include "game/net/SetBuff.h"
#include "game/screens/MessageBox.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "game/util/Utilize.h"
#include "tables/EStat.h"

#include <algorithm>
#include <chrono>
#include <fmt/format.h>

namespace Varnel {

namespace {

RewardAds*& Live() {
    static RewardAds* live = nullptr;
    return live;
}

constexpr double kRetrySeconds = 1.0;

} // namespace

RewardAds* RewardAds::Find() {
    return Live();
}

void RewardAds::OfferBuff(EStat stat) {
    const auto& user = DataManager::Instance().USER;
    if ((stat == EStat::ATK ? user.atktime.Value() : user.hptime.Value()) != 0) {
        UI::MessageBox::MessageBoxUtility::ShowMessage_OK(Utilize::Instance().GetLocalization("Buff_Error"),
                                                          [] {});
        return;
    }
    if (auto* ads = Find()) ads->Show(stat == EStat::ATK ? ERewardType::ATK : ERewardType::HP, [] {});
}

// atk 3 and hp 2 give 600, raised to the floor of 800; atk 10 and hp 7 give 2000. The product is
// formed in long long, so large stats can't overflow int.
long long RewardAds::GoldRewardAmount(int atk, int hp) {
    return std::max(800LL, 200LL * std::max<long long>(atk, hp));
}

void RewardAds::Awake() {
    // Only one driver: a later one removes itself at once, the first survives scene changes.
    if (Live() != nullptr && Live() != this) {
        _duplicate = true;
        GetNode().Destroy();
        return;
    }
    Live() = this;
    GetNode().DontDestroyOnLoad();
}

void RewardAds::OnDestroy() {
    if (Live() == this) Live() = nullptr;
}

void RewardAds::Start() {
    if (_duplicate) return;
    auto* service = Ads::HouseAdService::Current();
    if (service == nullptr) return;
    // Pausing the application while an advertisement plays matters only on iOS.
    service->Initialize(GameDocument::Instance().GetAppID());
    LoadRewardBasedVideo();
}

// Asks the backend rather than the network, so a retry waits until the backend reports itself
// available.
bool RewardAds::InternetReachable() {
    return Web::Backend::Get()->IsAvailable();
}

void RewardAds::LoadRewardBasedVideo() {
    auto* service = Ads::HouseAdService::Current();
    if (service == nullptr) return;
    rewardBasedVideo = &service->RewardBasedVideo();
    adRequest = Ads::AdRequest{};
    // Once per run of the application; a new advertising service (a new run, in tests) gets them anew.
    static const Ads::RewardBasedVideoAd* handlersOn = nullptr;
    // Every retry comes through here; without this test each one would add another set of
    // handlers, and a single watched video would send its packet several times.
    if (!rewardBasedEventHandlersSet || handlersOn != rewardBasedVideo) {
        // The service's video outlives drivers, so its handlers reach whichever driver is live.
        auto& video = *rewardBasedVideo;
        static Core::SubscriptionBag handlers;
        handlers.Clear();
        handlersOn = rewardBasedVideo;
        handlers += video.OnAdFailedToLoad.Connect([](const std::string&) {
            if (auto* ads = Find()) ads->StartRoutine(ads->CoRewardedRetry());
        });
        handlers += video.OnAdRewarded.Connect([](const Ads::Reward&) {
            if (auto* ads = Find()) ads->OnRewarded();
        });
        handlers += video.OnAdClosed.Connect([] {
            auto* ads = Find();
            if (ads == nullptr || ads->rewardBasedVideo == nullptr) return;
            // After a full viewing OnRewarded has started its own reload, so the next video may be
            // ready before the overlay is closed. After an early exit this is the only reload.
            if (!ads->rewardBasedVideo->IsLoaded())
                ads->rewardBasedVideo->LoadAd(ads->adRequest, GameDocument::Instance().GetRewardAdUnitID());
        });
        rewardBasedEventHandlersSet = true;
    }
    rewardBasedVideo->LoadAd(adRequest, GameDocument::Instance().GetRewardAdUnitID());
}

void RewardAds::Show(ERewardType type, const std::function<void()>& fail) {
    // No video plays that the backend would not pay for.
    const auto& user = DataManager::Instance().USER;
    // Whole days since the epoch in UTC: 86,399 seconds give 0 and 86,400 give 1. A zero count
    // blocks only if its day is today; one from an earlier day doesn't.
    const std::int64_t today =
        std::chrono::duration_cast<std::chrono::days>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    if (user.adsleft.Value() == 0 && user.adsleftday == today) {
        UI::MessageBox::MessageBoxUtility::ShowMessage_OK(
            Utilize::Instance().GetLocalization("Ads_Limit_Msg"), [] {});
        if (fail) fail();
        return;
    }
    if (rewardBasedVideo != nullptr && rewardBasedVideo->IsLoaded()) {
        // Must be set before Show, as the reward arrives later through a handler that passes no
        // type on. fail is not called if the player then closes the video early.
        eRewardType = type;
        rewardBasedVideo->Show();
        return;
    }
    UI::MessageBox::MessageBoxUtility::ShowMessage_OK(Utilize::Instance().GetLocalization("Ads_Error"),
                                                      [] {});
    if (fail) fail();
}

void RewardAds::OnRewarded() {
    auto& user = DataManager::Instance().USER;
    switch (eRewardType) {
    case ERewardType::ATK:
        Web::SetBuff::SendPacket(EStat::ATK);
        break;
    case ERewardType::HP:
        Web::SetBuff::SendPacket(EStat::HP);
        break;
    case ERewardType::GetGold: {
        // Taken now and captured by value, so the toast keeps this figure even if the stats change
        // before the callback runs. SendPacket isn't given the amount.
        const long long amount = GoldRewardAmount(user.atk.Value(), user.hp.Value());
        Web::RewardGold::SendPacket([amount] {
            const std::string text = Utilize::Instance().GetLocalization("GetGold");
            std::string message;
            try {
                message = fmt::format(fmt::runtime(text), amount);
            } catch (const fmt::format_error&) {
                message = text; // a translation without a usable {0} still says something
            }
            GameDocument::Instance().SetToastMessage(message);
        });
        break;
    }
    case ERewardType::GetTicket:
        Web::RewardTicket::SendPacket([] {
            auto& tickets = DataManager::Instance().USER.infinityticket;
            tickets.SetValue(tickets.Value() + kTicketReward);
        });
        break;
    case ERewardType::None:
    case ERewardType::Additive:
        break;
    }
    StartRoutine(CoRewardedRetry());
}

// Waits before the first check, so a load that fails at once can't be retried in a tight loop. One
// load follows; if that fails too, its handler starts a new routine.
Core::Routine RewardAds::CoRewardedRetry() {
    do {
        co_await Core::Seconds(kRetrySeconds);
    } while (!InternetReachable());
    LoadRewardBasedVideo();
}

void RewardAds::RequestBanner() {
    auto* service = Ads::HouseAdService::Current();
    if (service == nullptr) return;
    // Dropping the old view first hides the shared strip and cancels its pending load. The new
    // view starts without a wish to be shown, so ShowBanner has to be called again.
    bannerView.reset();
    bannerView = std::make_unique<Ads::BannerView>(*service, GameDocument::Instance().GetAdUnitID(),
                                                   Ads::AdSize::SmartBanner, Ads::AdPosition::Bottom);
    bannerView->LoadAd(Ads::AdRequest{});
}

void RewardAds::ShowBanner() {
    if (bannerView) bannerView->Show();
}

float RewardAds::BannerHeight() const {
    return bannerView ? bannerView->GetHeightInPixels() : 0.0f;
}

void RewardAds::RequestInterstitial() {
    auto* service = Ads::HouseAdService::Current();
    if (service == nullptr) return;
    _interstitialSubscriptions.Clear();
    interstitialAd.reset();
    interstitialAd =
        std::make_unique<Ads::InterstitialAd>(*service, GameDocument::Instance().GetFullAdUnitID());
    // The retry goes through a routine because RequestInterstitial destroys the ad, which must not
    // happen while the ad is still emitting this signal.
    _interstitialSubscriptions += interstitialAd->OnAdFailedToLoad.Connect(
        [this](const std::string&) { StartRoutine(CoInterstitialRetry()); });
    _interstitialSubscriptions += interstitialAd->OnAdClosed.Connect([this] {
        GameDocument::Instance().StagePlayCount.SetValue(0);
        if (interstitialAd && !interstitialAd->IsLoaded()) interstitialAd->LoadAd(Ads::AdRequest{});
    });
    interstitialAd->LoadAd(Ads::AdRequest{});
}

Core::Routine RewardAds::CoInterstitialRetry() {
    do {
        co_await Core::Seconds(kRetrySeconds);
    } while (!InternetReachable());
    RequestInterstitial();
}

void RewardAds::ShowInterstitialAds() {
    // With none loaded nothing happens, and StagePlayCount keeps its value, since the closed
    // handler is what resets it.
    if (interstitialAd && interstitialAd->IsLoaded()) interstitialAd->Show();
}

} // namespace Varnel
