// The advertising driver: keeps a rewarded video, an interstitial and the banner loaded, retries failed
// loads once a second while the internet is reachable, and turns a watched rewarded video into its
// backend event. One lives for the whole run; screens find it as the scene object "RewardAds".
#pragma once

#include "core/Scheduler.h"
#include "engine/object/Component.h"
#include "game/ads/HouseAdService.h"
#include "game/state/GameDocument.h"
#include "tables/EStat.h"

#include <functional>
#include <memory>

namespace Varnel {

class RewardAds : public Engine::Component {
public:
    enum class ERewardType : int { None = 0, ATK = 1, HP = 2, Additive = 3, GetGold = 4, GetTicket = 5 };

    static constexpr const char* kObjectName = "RewardAds";
    static constexpr int kTicketReward = 10;
    static constexpr int kInterstitialPlayCount = GameDocument::kInterstitialPlayCount;

    ERewardType eRewardType = ERewardType::None;
    Ads::RewardBasedVideoAd* rewardBasedVideo = nullptr;
    Ads::AdRequest adRequest;
    static inline bool rewardBasedEventHandlersSet = false;
    std::unique_ptr<Ads::InterstitialAd> interstitialAd;
    std::unique_ptr<Ads::BannerView> bannerView;

    // Plays a rewarded video for `type`; with none ready, "Ads_Error" and `fail`.
    void Show(ERewardType type, const std::function<void()>& fail);
    void RequestBanner();
    void ShowBanner();
    void RequestInterstitial();
    // Shows the interstitial only when one is loaded.
    void ShowInterstitialAds();
    // The banner's height in reference pixels (0 without a loaded banner); the main screen keeps its
    // content above it.
    float BannerHeight() const;

    // The gold a watched gold video pays, as the toast shows it: max(800, 200 x max(atk, hp)).
    static long long GoldRewardAmount(int atk, int hp);
    // The live driver, if any (the scene object "RewardAds").
    static RewardAds* Find();
    // A screen's ATK or HP buff button: refused with "Buff_Error" while that buff runs, else the
    // rewarded video for it.
    static void OfferBuff(EStat stat);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void LoadRewardBasedVideo();
    void OnRewarded();
    Core::Routine CoRewardedRetry();
    Core::Routine CoInterstitialRetry();
    static bool InternetReachable();

    bool _duplicate = false;
    Core::SubscriptionBag _interstitialSubscriptions;
};

} // namespace Varnel
