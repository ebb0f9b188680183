// What the result screen asks of the advertising driver (the scene object "RewardAds"): a rewarded
// video for a reward type, and the interstitial. The driver implements it; the screen checks it is there.
#pragma once

#include <functional>

namespace Varnel {

class IResultAds {
public:
    // RewardAds.ERewardType values the result screen uses.
    static constexpr int kATK = 1;
    static constexpr int kHP = 2;
    static constexpr int kGetGold = 4;

    virtual ~IResultAds() = default;
    virtual void Show(int rewardType, std::function<void()> fail) = 0;
    // Skipped by the driver when none is loaded.
    virtual void ShowInterstitialAds() = 0;
};

} // namespace Varnel
