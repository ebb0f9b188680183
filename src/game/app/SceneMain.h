// The main scene's driver: starts the banner and the interstitial unless the player has removed
// advertising, initialises every screen, plays the menu music and opens the tutorial for a new player.
#pragma once

#include "game/app/SceneBase.h"

namespace Varnel {

class RewardAds;

class SceneMain : public SceneBase {
public:
    static constexpr const char* kSceneName = "SceneMain";

    RewardAds* rewardAds = nullptr;

protected:
    void Start() override;
};

} // namespace Varnel
