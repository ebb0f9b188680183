// A rewarded video pays only when watched to its end: one closed a frame before its end pays nothing,
// then or later.
#include "GameRun.h"
#include "game/ads/HouseAdService.h"
#include "game/ads/RewardAds.h"
#include "game/state/DataManager.h"

#include <fstream>
#include <gtest/gtest.h>

namespace Varnel::Testing {
namespace {

constexpr const char* kClose = "DontDestroyOnLoad/HouseAds/Overlay/Close";

TEST(RewardedVideo, ClosedBeforeItsEndItPaysNothing) {
    TempDir data;
    std::ofstream(data.Path() / "deployment.toml") << "[house_ads]\nrewarded_seconds = 2.0\n";
    GameRun run(DefaultOptions(data.Path()));
    ASSERT_TRUE(run.started) << run.error;
    ASSERT_TRUE(run.Until([&] { return run.driver.IsVisible("SceneStart/MasterCanvas/LoginMenu"); }));
    run.driver.RunFrames(30);
    ASSERT_TRUE(run.driver.Tap("SceneStart/MasterCanvas/LoginMenu/Panel/GuestBtn")) << run.driver.LastError();
    ASSERT_TRUE(run.Until([&] { return run.OnlyScene("SceneMain"); }));
    run.driver.RunFrames(30);
    RewardAds* ads = RewardAds::Find();
    ASSERT_NE(ads, nullptr);
    ASSERT_TRUE(
        run.Until([&] { return ads->rewardBasedVideo != nullptr && ads->rewardBasedVideo->IsLoaded(); }));

    auto& tickets = DataManager::Instance().USER.infinityticket;
    const int before = tickets.Value();
    ads->Show(RewardAds::ERewardType::GetTicket, [] { ADD_FAILURE() << "a video was ready"; });
    ASSERT_EQ(Ads::HouseAdService::Current()->Playing(), "rewarded");
    // Two seconds are 120 frames: close on the 119th, the tap landing in the frame after.
    run.driver.RunFrames(118);
    ASSERT_EQ(Ads::HouseAdService::Current()->Playing(), "rewarded");
    ASSERT_TRUE(run.driver.Tap(kClose)) << run.driver.LastError();
    EXPECT_TRUE(Ads::HouseAdService::Current()->Playing().empty());
    run.driver.RunFrames(600);
    EXPECT_EQ(tickets.Value(), before) << "a video closed before its end paid";
}

} // namespace
} // namespace Varnel::Testing
