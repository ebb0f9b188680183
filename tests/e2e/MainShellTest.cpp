// The main scene's shared screens in the running game: the message boxes, the toast, the tutorial
// and the advertising driver on the house advertising service; and the list adapters on the engine's
// recycling widgets.
#include "GameRun.h"
#include "engine/object/Node.h"
#include "engine/object/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CutoutOverlay.h"
#include "engine/ui/RecyclingView.h"
#include "engine/ui/UIElement.h"
#include "engine/ui/ViewManager.h"
#include "game/ads/HouseAdService.h"
#include "game/ads/RewardAds.h"
#include "game/app/MainSceneParts.h"
#include "game/screens/InfiniteScrollView.h"
#include "game/screens/MessageBox.h"
#include "game/screens/TutorialUI.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "game/util/Utilize.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace Varnel::Testing {
namespace {

using UI::MessageBox::MessageBoxUtility;

// Node paths from the scene name down. The tests append "/Panel/..." to reach a box's text and
// buttons.
constexpr const char* kYesNo = "SceneMain/MasterCanvas/MessageBox_YESNO";
constexpr const char* kOk = "SceneMain/MasterCanvas/MessageBox_OK";

// A fresh guest, through the login menu and the loading scene, standing in the main scene with its
// popups settled.
bool ToMainScene(GameRun& run) {
    // Without this check a game that failed to start would spend the whole wall-clock cap waiting
    // for a menu that cannot appear.
    if (!run.started) return false;
    if (!run.Until([&] { return run.driver.IsVisible("SceneStart/MasterCanvas/LoginMenu"); })) return false;
    run.driver.RunFrames(30);
    if (!run.driver.Tap("SceneStart/MasterCanvas/LoginMenu/Panel/GuestBtn")) return false;
    if (!run.Until([&] { return run.OnlyScene("SceneMain"); })) return false;
    run.driver.RunFrames(30);
    return true;
}

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// search in the caller.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test has its own data folder, so a run starts without the progress of an earlier test. data
// is declared before run and therefore outlives the game that writes into it.
class MainShell : public ::testing::Test {
protected:
    // Puts the game in the main scene, ready to drive. deployment is the text of deployment.toml
    // and has to be on disk before GameRun is constructed, because the constructor already starts
    // the game. Failing to reach the scene is recorded with EXPECT, so the reference is returned
    // either way.
    GameRun& Run(const std::string& deployment = {}) {
        if (!deployment.empty()) std::ofstream(data.Path() / "deployment.toml") << deployment;
        run = std::make_unique<GameRun>(DefaultOptions(data.Path()));
        EXPECT_TRUE(ToMainScene(*run)) << run->error << run->driver.LastError();
        return *run;
    }
    void TearDown() override {
        // The game goes first, then the part it was built with. A registered part is not tied to a
        // run, so the tutorial test's "targets" would otherwise be carried into later tests in the
        // same process.
        run.reset();
        MainSceneParts::Remove("targets");
    }

    TempDir data;
    std::unique_ptr<GameRun> run;
};

TEST_F(MainShell, ASecondShowingReplacesTheFirstsActionsAndOnePressRunsOne) {
    GameRun& game = Run();
    std::vector<std::string> ran;
    MessageBoxUtility::ShowMessage_YESNO(
        "first", [&] { ran.push_back("yes1"); }, [&] { ran.push_back("no1"); });
    // Shown with no frame in between, so the second call meets the first showing before the player
    // could have answered it.
    MessageBoxUtility::ShowMessage_YESNO(
        "second", [&] { ran.push_back("yes2"); }, [&] { ran.push_back("no2"); });
    game.driver.RunFrames(30);
    EXPECT_EQ(game.driver.GetText(std::string(kYesNo) + "/Panel/MainText"), "second");
    ASSERT_TRUE(game.driver.Tap(std::string(kYesNo) + "/Panel/YES")) << game.driver.LastError();
    game.driver.RunFrames(30);
    // Comparing the whole list rules out three faults at once: the replaced "yes1" running, "yes2"
    // running twice, and a NO action running along with YES.
    EXPECT_EQ(ran, std::vector<std::string>{"yes2"});
    // One back-button event per press: a second would have asked "Exit_Msg" with the box closed.
    EXPECT_FALSE(game.driver.IsVisible(kYesNo));

    // Answered NO, shown again with other actions and answered YES: only the new YES runs.
    ran.clear();
    MessageBoxUtility::ShowMessage_YESNO(
        "a", [&] { ran.push_back("yesA"); }, [&] { ran.push_back("noA"); });
    game.driver.RunFrames(30);
    ASSERT_TRUE(game.driver.Tap(std::string(kYesNo) + "/Panel/NO")) << game.driver.LastError();
    game.driver.RunFrames(30);
    MessageBoxUtility::ShowMessage_YESNO(
        "b", [&] { ran.push_back("yesB"); }, [&] { ran.push_back("noB"); });
    game.driver.RunFrames(30);
    ASSERT_TRUE(game.driver.Tap(std::string(kYesNo) + "/Panel/YES")) << game.driver.LastError();
    game.driver.RunFrames(30);
    // One entry per press, in press order. "yesA" or a second "noA" here would mean that actions
    // of the answered showing were still attached when the box opened again.
    EXPECT_EQ(ran, (std::vector<std::string>{"noA", "yesB"}));
    EXPECT_FALSE(game.driver.IsVisible(kYesNo));

    // An action that shows the box again arms the new showing, and only that.
    ran.clear();
    MessageBoxUtility::ShowMessage_OK("once", [&] {
        ran.push_back("ok1");
        // Runs while the press on the first showing is still being handled. The box must end up
        // open with the new text, and the same press must not go on to run "ok2".
        MessageBoxUtility::ShowMessage_OK("again", [&] { ran.push_back("ok2"); });
    });
    game.driver.RunFrames(30);
    ASSERT_TRUE(game.driver.Tap(std::string(kOk) + "/Panel/OK")) << game.driver.LastError();
    game.driver.RunFrames(30);
    // After the first tap only "ok1" has run; "ok2" waits for a tap of its own, although both
    // showings use the same box.
    EXPECT_EQ(ran, std::vector<std::string>{"ok1"});
    EXPECT_EQ(game.driver.GetText(std::string(kOk) + "/Panel/MainText"), "again");
    ASSERT_TRUE(game.driver.Tap(std::string(kOk) + "/Panel/OK")) << game.driver.LastError();
    game.driver.RunFrames(30);
    EXPECT_EQ(ran, (std::vector<std::string>{"ok1", "ok2"}));
}

TEST_F(MainShell, ABackgroundTapOrTheBackKeyClosesABoxWithoutItsAction) {
    GameRun& game = Run();
    struct Case {
        const char* name;
        bool yesNo;
        bool backKey;
    };
    const Case cases[] = {
        {"OK box, background tap", false, false},
        {"YES/NO box, background tap", true, false},
        {"OK box, back key", false, true},
        {"YES/NO box, back key", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both buttons of the YES/NO box add to the same counter, so zero proves that neither
        // action ran, whichever the box might have treated as its default.
        int ran = 0;
        if (c.yesNo) {
            MessageBoxUtility::ShowMessage_YESNO(
                "?", [&] { ++ran; }, [&] { ++ran; });
        } else {
            MessageBoxUtility::ShowMessage_OK("!", [&] { ++ran; });
        }
        const char* box = c.yesNo ? kYesNo : kOk;
        game.driver.RunFrames(30);
        ASSERT_TRUE(game.driver.IsVisible(box));
        if (c.backKey) {
            game.driver.Back();
        } else {
            // The corner of the screen: the dim, well clear of the card.
            game.driver.PressAt({4, 4});
            // Press and release at the same point make a tap rather than a drag.
            game.driver.ReleaseAt({4, 4});
        }
        game.driver.RunFrames(30);
        EXPECT_FALSE(game.driver.IsVisible(box));
        EXPECT_EQ(ran, 0);
    }
    // With nothing open, the back key asks whether to quit.
    game.driver.Back();
    game.driver.RunFrames(30);
    // The quit question uses the same YES/NO box as the cases above, so its text is checked too:
    // visibility alone would not tell the question from a leftover showing.
    EXPECT_TRUE(game.driver.IsVisible(kYesNo));
    EXPECT_EQ(game.driver.GetText(std::string(kYesNo) + "/Panel/MainText"),
              Utilize::Instance().GetLocalization("Exit_Msg"));
    ASSERT_TRUE(game.driver.Tap(std::string(kYesNo) + "/Panel/NO"));
    game.driver.RunFrames(30);
    EXPECT_FALSE(game.driver.IsVisible(kYesNo));
    // Answering NO closes the question and leaves the game running.
    EXPECT_FALSE(game.app.QuitRequested());
}

TEST_F(MainShell, TheToastShowsItsMessageThenHidesItself) {
    GameRun& game = Run();
    GameDocument::Instance().SetToastMessage("Saved");
    // Two points in time bound the toast's life: it is up 20 frames after the message is set and
    // gone 180 frames later, at frame 200. A change to its duration has to stay between them.
    game.driver.RunFrames(20);
    EXPECT_TRUE(game.driver.IsVisible("SceneMain/MasterCanvas/Toast"));
    EXPECT_EQ(game.driver.GetText("SceneMain/MasterCanvas/Toast/Text"), "Saved");
    game.driver.RunFrames(180);
    EXPECT_FALSE(game.driver.IsVisible("SceneMain/MasterCanvas/Toast"));
}

TEST_F(MainShell, TheTutorialWalksItsSixStates) {
    // Stand-in targets, one per step, handed over after the game's own screens have handed theirs.
    RegisterGameParts();
    // Registered before Run(), because Run() returns with the main scene already built and its
    // parts applied.
    MainSceneParts::Add("targets", [](MainSceneContext& main) {
        auto target = [&](const char* name, Engine::Vec2 offset) {
            // Created directly under the canvas, so the loop below can look each target up by name
            // in SceneMain/MasterCanvas.
            Engine::Node& node = main.canvas.CreateChild(name, Engine::ETransformKind::Rect);
            node.Place({0.5f, 0.5f}, {200, 120}, offset);
            return &node;
        };
        // The five targets lie apart from each other, so a hole over the wrong one fails the
        // check. Inventory and Stage share a height but are 600 units apart, with a width of 200.
        main.tutorial.inventoryBtn = target("Inventory", {-300, -700});
        main.tutorial.itemcombine = target("Combine", {0, 0});
        main.tutorial.stageBtn = target("Stage", {300, -700});
        main.tutorial.stage01Btn = target("Stage01", {0, 300});
        main.tutorial.battleStart = target("Battle", {0, -400});
    });
    GameRun& game = Run();
    // A fresh guest starts in the tutorial; the test depends on that and does not switch it on.
    ASSERT_TRUE(GameDocument::Instance().IsTutorial);
    ASSERT_TRUE(game.driver.IsVisible("SceneMain/MasterCanvas/Tutorial"));
    Engine::Node* node = game.driver.Find("SceneMain/MasterCanvas/Tutorial");
    auto* tutorial = node->GetComponent<TutorialUI>();
    Engine::Node* hand = game.driver.Find("SceneMain/MasterCanvas/Tutorial/TouchImg");

    struct Case {
        ETutorial state;
        const char* target;
        bool hand;
    };
    // A state is paired with the target to press next, not the one its name mentions:
    // ClickInventory opens the hole over Combine, and ItemCombine opens it over Stage. The hand is
    // hidden in the ClickInventory step alone. The sixth state, End, has no target and is tested
    // after the loop.
    const Case cases[] = {
        {ETutorial::None, "Inventory", true},     {ETutorial::ClickInventory, "Combine", false},
        {ETutorial::ItemCombine, "Stage", true},  {ETutorial::ClickStage, "Stage01", true},
        {ETutorial::BattleStart, "Battle", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // The state is set directly instead of by pressing the targets, which are bare nodes
        // without buttons.
        tutorial->SetETutorial(c.state);
        game.driver.RunFrames(2);
        EXPECT_EQ(tutorial->GetETutorial(), c.state);
        ASSERT_TRUE(tutorial->unMask->HasHole());
        // The hole sits over the target, with room around it.
        const Engine::Rect target =
            game.driver.Find(std::string("SceneMain/MasterCanvas/") + c.target)->WorldRect();
        // The hole is kept in the mask node's own coordinates while the target is measured in the
        // world, so both corners are transformed before the two are compared.
        const Engine::Rect local = tutorial->unMask->Hole();
        const auto& toWorld = tutorial->unMask->GetNode().WorldMatrix();
        const Engine::Rect hole =
            Engine::Rect::FromCorners(toWorld.Apply({local.x, local.y}), toWorld.Apply(local.Max()));
        // The four comparisons together say that the hole contains the target. Coinciding edges
        // pass, so the size of the margin can change without touching this test.
        EXPECT_LE(hole.x, target.x);
        EXPECT_LE(hole.y, target.y);
        EXPECT_GE(hole.Max().x, target.Max().x);
        EXPECT_GE(hole.Max().y, target.Max().y);
        EXPECT_EQ(hand->ActiveSelf(), c.hand);
    }
    tutorial->SetETutorial(ETutorial::End);
    game.driver.RunFrames(30);
    EXPECT_FALSE(GameDocument::Instance().IsTutorial);
    EXPECT_FALSE(game.driver.IsVisible("SceneMain/MasterCanvas/Tutorial"));
    // Read while the game is still running, so both events must have reached the file by now and
    // not just when the game shuts down.
    const std::string analytics = ReadFile(data.Path() / "analytics.jsonl");
    EXPECT_NE(analytics.find("tutorial_begin"), std::string::npos) << analytics;
    EXPECT_NE(analytics.find("tutorial_complete"), std::string::npos) << analytics;
}

TEST_F(MainShell, NoVideoReadyGivesTheAdsErrorBox) {
    // A fill rate of zero means no load succeeds, so Show has no video to play.
    GameRun& game = Run("[house_ads]\nfill_rate = 0.0\n");
    RewardAds* ads = RewardAds::Find();
    ASSERT_NE(ads, nullptr);
    game.driver.RunFrames(60);
    int failed = 0;
    ads->Show(RewardAds::ERewardType::GetTicket, [&] { ++failed; });
    game.driver.RunFrames(30);
    // The failure callback runs exactly once, and the player also gets the error box; a caller
    // that opened a box of its own in the callback would show two messages.
    EXPECT_EQ(failed, 1);
    EXPECT_TRUE(game.driver.IsVisible(kOk));
    EXPECT_EQ(game.driver.GetText(std::string(kOk) + "/Panel/MainText"),
              Utilize::Instance().GetLocalization("Ads_Error"));
    EXPECT_TRUE(Ads::HouseAdService::Current()->Playing().empty());
    // Failed loads are retried while the backend can be reached.
    const int loads = Ads::HouseAdService::Current()->LoadCount();
    game.driver.RunFrames(180);
    EXPECT_GT(Ads::HouseAdService::Current()->LoadCount(), loads);
}

TEST_F(MainShell, AWatchedTicketVideoPaysTenTickets) {
    GameRun& game = Run("[house_ads]\nrewarded_seconds = 2.0\n");
    RewardAds* ads = RewardAds::Find();
    ASSERT_NE(ads, nullptr);
    // rewardBasedVideo can still be null at this point, so the condition tests the pointer before
    // asking it anything.
    ASSERT_TRUE(
        game.Until([&] { return ads->rewardBasedVideo != nullptr && ads->rewardBasedVideo->IsLoaded(); }));
    EXPECT_TRUE(game.driver.IsVisible("DontDestroyOnLoad/HouseAds/Banner"));
    EXPECT_GT(ads->BannerHeight(), 0.0f);
    auto& tickets = DataManager::Instance().USER.infinityticket;
    // Read just before the video, so the check is on the difference and does not depend on how
    // many tickets a new guest owns.
    const int before = tickets.Value();
    // The callback reports that no video could be shown. Here one is loaded, so a call to it is a
    // test failure.
    ads->Show(RewardAds::ERewardType::GetTicket, [] { ADD_FAILURE() << "a video was ready"; });
    EXPECT_EQ(Ads::HouseAdService::Current()->Playing(), "rewarded");
    // The payment arrives some frames after Show, once the video has been watched, and while the
    // overlay is still up.
    ASSERT_TRUE(game.Until([&] { return tickets.Value() != before; }));
    EXPECT_EQ(tickets.Value(), before + RewardAds::kTicketReward);
    EXPECT_EQ(RewardAds::kTicketReward, 10);
    ASSERT_TRUE(game.driver.Tap("DontDestroyOnLoad/HouseAds/Overlay/Close")) << game.driver.LastError();
    EXPECT_TRUE(Ads::HouseAdService::Current()->Playing().empty());
    // The reward belongs to watching, not to closing. If the close paid as well, the count would
    // be 20 above the start instead of 10.
    EXPECT_EQ(tickets.Value(), before + 10) << "closing pays nothing more";
}

TEST_F(MainShell, AWatchedGoldVideoToastsTheGoldOfTheStrongerStat) {
    GameRun& game = Run("[house_ads]\nrewarded_seconds = 1.0\n");
    RewardAds* ads = RewardAds::Find();
    ASSERT_NE(ads, nullptr);
    ASSERT_TRUE(
        game.Until([&] { return ads->rewardBasedVideo != nullptr && ads->rewardBasedVideo->IsLoaded(); }));
    auto& user = DataManager::Instance().USER;
    // The stats are set before Show so that the reward is worked out from known values: attack 10
    // is the larger, health 2 the smaller.
    user.atk.SetValue(10);
    user.hp.SetValue(2);
    // No failure callback is needed, since the wait above made sure a video is loaded.
    ads->Show(RewardAds::ERewardType::GetGold, {});
    ASSERT_TRUE(game.Until([&] { return game.driver.IsVisible("SceneMain/MasterCanvas/Toast"); }));
    const auto toast = game.driver.GetText("SceneMain/MasterCanvas/Toast/Text");
    ASSERT_TRUE(toast.has_value());
    // Looks for the amount inside the message, so the wording around it can differ by language.
    EXPECT_NE(toast->find("2000"), std::string::npos) << *toast;
    // One pair has the larger attack, the other the larger health. The results are fixed points to
    // keep when the formula changes: 2000 for (10, 2) and 800 for (1, 3), which is not one common
    // rate per point of the larger stat (200 against about 267).
    EXPECT_EQ(RewardAds::GoldRewardAmount(10, 2), 2000);
    EXPECT_EQ(RewardAds::GoldRewardAmount(1, 3), 800);
}

TEST_F(MainShell, PastTheDailyLimitTheBackendToldNoVideoPlays) {
    GameRun& game = Run("[house_ads]\nrewarded_seconds = 1.0\n");
    RewardAds* ads = RewardAds::Find();
    ASSERT_NE(ads, nullptr);
    // A video is loaded first, so the refusal below can come from the daily limit alone and not
    // from a missing video.
    ASSERT_TRUE(
        game.Until([&] { return ads->rewardBasedVideo != nullptr && ads->rewardBasedVideo->IsLoaded(); }));
    auto& user = DataManager::Instance().USER;
    EXPECT_EQ(user.adsleft.Value(), 20) << "the user data says how many are left today";
    // Uses up the day's allowance directly rather than by watching twenty videos.
    user.adsleft.SetValue(0);
    int failed = 0;
    ads->Show(RewardAds::ERewardType::GetGold, [&] { ++failed; });
    game.driver.RunFrames(30);
    EXPECT_EQ(failed, 1);
    EXPECT_TRUE(Ads::HouseAdService::Current()->Playing().empty());
    // The limit has its own message. Ads_Error here would mean that the player was told no video
    // was ready.
    EXPECT_EQ(game.driver.GetText(std::string(kOk) + "/Panel/MainText"),
              Utilize::Instance().GetLocalization("Ads_Limit_Msg"));
}

TEST_F(MainShell, TheBackKeyBelongsToAPlayingAdvertisement) {
    GameRun& game = Run("[house_ads]\nfail_first_loads = 0\n");
    RewardAds* ads = RewardAds::Find();
    ASSERT_NE(ads, nullptr);
    ASSERT_TRUE(game.Until([&] { return ads->interstitialAd && ads->interstitialAd->IsLoaded(); }, 2000));
    // The stage count is raised to the value at which an interstitial is due, instead of playing
    // that many stages.
    GameDocument::Instance().StagePlayCount.SetValue(RewardAds::kInterstitialPlayCount);
    ads->ShowInterstitialAds();
    ASSERT_EQ(Ads::HouseAdService::Current()->Playing(), "interstitial");
    // Before its countdown ends the advertisement cannot be left, and the quit question never opens.
    game.driver.Back();
    game.driver.RunFrames(30);
    // The early back press is swallowed: the advertisement stays, and the key does not reach the
    // game behind it either.
    EXPECT_EQ(Ads::HouseAdService::Current()->Playing(), "interstitial");
    EXPECT_FALSE(game.driver.IsVisible("SceneMain/MasterCanvas/MessageBox_YESNO"));
    // Once it can be closed, the back key closes it, and only it.
    ASSERT_TRUE(
        game.Until([&] { return game.driver.IsVisible("DontDestroyOnLoad/HouseAds/Overlay/Close"); }));
    game.driver.Back();
    game.driver.RunFrames(30);
    EXPECT_TRUE(Ads::HouseAdService::Current()->Playing().empty());
    // A single press must not do two things. If the game also handled the key that closed the
    // advertisement, the quit question would be open here.
    EXPECT_FALSE(game.driver.IsVisible("SceneMain/MasterCanvas/MessageBox_YESNO"));
    // With no advertisement up the back key is the game's again.
    game.driver.Back();
    game.driver.RunFrames(30);
    // Shows that the advertisement gave the key back, and that the two checks above did not pass
    // merely because the key did nothing.
    EXPECT_TRUE(game.driver.IsVisible("SceneMain/MasterCanvas/MessageBox_YESNO"));
}

TEST_F(MainShell, TheInterstitialShowsOnlyWhenLoadedAndItsCloseResetsTheCount) {
    // The first three loads fail, which gives the test a time when an interstitial has been
    // requested but is not ready.
    GameRun& game = Run("[house_ads]\nfail_first_loads = 3\n");
    RewardAds* ads = RewardAds::Find();
    ASSERT_NE(ads, nullptr);
    ASSERT_EQ(DataManager::Instance().USER.admove.Value(), 0);
    ASSERT_NE(ads->interstitialAd, nullptr) << "the main scene asks for one unless advertising is removed";
    // Must be harmless with nothing loaded: no advertisement starts, and the later call still
    // works.
    ads->ShowInterstitialAds();
    EXPECT_TRUE(Ads::HouseAdService::Current()->Playing().empty()) << "nothing is loaded yet";

    // The failed loads are retried until one fills.
    ASSERT_TRUE(game.Until([&] { return ads->interstitialAd && ads->interstitialAd->IsLoaded(); }, 2000));
    // A reference into the document, so the check at the end sees the value after the close and
    // not a copy taken here.
    auto& count = GameDocument::Instance().StagePlayCount;
    count.SetValue(RewardAds::kInterstitialPlayCount);
    ads->ShowInterstitialAds();
    EXPECT_EQ(Ads::HouseAdService::Current()->Playing(), "interstitial");
    // Tap reports false because the close button is not there to press yet.
    EXPECT_FALSE(game.driver.Tap("DontDestroyOnLoad/HouseAds/Overlay/Close"))
        << "no close before the countdown";
    ASSERT_TRUE(
        game.Until([&] { return game.driver.IsVisible("DontDestroyOnLoad/HouseAds/Overlay/Close"); }));
    ASSERT_TRUE(game.driver.Tap("DontDestroyOnLoad/HouseAds/Overlay/Close")) << game.driver.LastError();
    // The count starts again from zero by the time the tap on the close button returns, so the
    // next interstitial has to be earned by playing again.
    EXPECT_EQ(count.Value(), 0);
}

// A list entry that records what it was bound to.
class Entry : public Engine::Component, public UI::ScrollView::IScrollViewItem {
public:
    void Init() override { ++inits; }
    void SetData(const UI::ScrollView::ScrollData& item) override {
        // The item carries no type of its own, so this cast is right only for data made with
        // Lists::Value, which holds an int.
        value = *static_cast<int*>(item.get());
        ++binds;
    }
    int inits = 0;
    int binds = 0;
    // Stands for "not bound yet"; the tests use values of zero and up.
    int value = -1;
};

// Tests the list adapters on a bare application with a null platform and one empty canvas, without
// starting the game. The scene's build callback sets canvas, so the load has to finish in the
// constructor before a test can call ListNode.
class Lists : public ::testing::Test {
protected:
    Lists() : app(nullptr, Engine::ApplicationOptions{true, 60}) {
        app.Scenes().Register("Lists", [this](Engine::Scene& scene) {
            canvas = &scene.CreateRoot("Canvas", Engine::ETransformKind::Rect);
            canvas->AddComponent<Engine::Canvas>();
        });
        auto load = app.Scenes().LoadSceneAsync("Lists");
        app.RunUntil([&] { return load->IsDone(); }, 10);
    }
    // Makes a 600 by 1000 view whose cells are 200 square with no spacing. A list therefore has
    // room for five rows and a grid for three columns, and the item counts in the tests are chosen
    // around that. The template callback gives a view its Entry, through which the tests read what
    // was bound.
    template <typename Widget> Engine::Node& ListNode(const char* name) {
        Engine::Node& node = canvas->CreateChild(name, Engine::ETransformKind::Rect);
        node.Place({0.5f, 0.5f}, {600, 1000});
        auto& widget = node.AddComponent<Widget>();
        widget.SetSpacing(0);
        widget.AddTemplate("", [](Engine::Node& root) {
            root.SetSizeDelta({200, 200});
            root.AddComponent<Entry>();
        });
        return node;
    }
    static UI::ScrollView::ScrollData Value(int value) { return std::make_shared<int>(value); }
    std::vector<int> Shown(Engine::RecyclingView& widget) {
        std::vector<int> values;
        for (Engine::ListItem* item : widget.ShownItems())
            values.push_back(item->GetNode().GetComponent<Entry>()->value);
        // Sorted because the order of the shown items is not under test: Shown tells which values
        // are visible, not where they stand.
        std::sort(values.begin(), values.end());
        return values;
    }

    Engine::Application app;
    Engine::Node* canvas = nullptr;
};

TEST_F(Lists, TheListFollowsItsDataAndMovesOnlyToIndexesItHas) {
    Engine::Node& node = ListNode<Engine::RecyclingList>("List");
    // The adapter goes on the node that already carries the widget, and Init picks that widget up
    // as listview.
    auto& adapter = node.AddComponent<UI::ScrollView::InfiniteScrollView>();
    adapter.Init();
    ASSERT_NE(adapter.listview, nullptr);
    std::vector<UI::ScrollView::ScrollData> data;
    for (int i = 0; i < 3; ++i) {
        // The handles are kept so that the very object added can be removed later.
        data.push_back(Value(i * 10));
        adapter.AddItemData(data.back());
    }
    app.RunFrame();
    EXPECT_EQ(adapter.MaxIndex(), 3);
    // Three rows of 200 fit in the height of 1000, so the whole list is visible and can be
    // compared.
    EXPECT_EQ(Shown(*adapter.listview), (std::vector<int>{0, 10, 20}));

    adapter.RemoveItemData(data[1]);
    adapter.RemoveItemData(Value(99)); // not in the list: nothing changes
    app.RunFrame();
    EXPECT_EQ(adapter.MaxIndex(), 2);
    EXPECT_EQ(Shown(*adapter.listview), (std::vector<int>{0, 20}));

    // Two items (0 and 20) are left, so these thirty take indexes 2 to 31, far more than the view
    // can show at once.
    for (int i = 0; i < 30; ++i)
        adapter.AddItemData(Value(100 + i));
    app.RunFrame();
    adapter.MoveToIndex(25);
    app.RunFrame();
    ASSERT_NE(adapter.listview->ShownItemByIndex(25), nullptr);
    // Index 25 holds 123, because two older items stand in front of the new ones: 25 - 2 = 23.
    EXPECT_EQ(adapter.listview->ShownItemByIndex(25)->GetNode().GetComponent<Entry>()->value, 100 + 23);
    // Inactive nodes are searched as well, so views waiting to be reused are counted along with
    // the visible ones.
    for (Entry* entry : node.GetComponentsInChildren<Entry>(Engine::EFind::IncludeInactive))
        EXPECT_EQ(entry->inits, 1) << "recycled views are initialised once";
    adapter.MoveToIndex(-1);
    // With 32 items the last index is 31, so MaxIndex() is the first one past the end.
    adapter.MoveToIndex(adapter.MaxIndex());
    app.RunFrame();
    EXPECT_NE(adapter.listview->ShownItemByIndex(25), nullptr) << "out-of-range moves are ignored";

    // A refresh: cleared, then filled again, the list is back at its start.
    adapter.ClearItemData();
    app.RunFrame();
    EXPECT_EQ(adapter.MaxIndex(), 0);
    EXPECT_TRUE(adapter.listview->ShownItems().empty());
    // Twelve rows need 2400 units against a view of 1000. The list could therefore have stayed
    // scrolled, which makes the check for the start position meaningful.
    for (int i = 0; i < 12; ++i)
        adapter.AddItemData(Value(i));
    app.RunFrame();
    EXPECT_EQ(adapter.MaxIndex(), 12);
    EXPECT_FLOAT_EQ(adapter.listview->ScrollPosition(), adapter.listview->MinScroll());
    ASSERT_NE(adapter.listview->ShownItemByIndex(0), nullptr);
}

TEST_F(Lists, NoViewPastTheDataOrForANullObjectAndOneInitPerView) {
    Engine::Node& node = ListNode<Engine::RecyclingList>("List");
    std::vector<UI::ScrollView::ScrollData> data = {Value(7), nullptr, Value(9)};
    auto& widget = *node.GetComponent<Engine::RecyclingList>();
    // Before the data, at the null object and just past the end: in these three cases no view is
    // handed out, so Entry is not asked to bind a null item.
    for (const int index : {-1, 1, 3})
        EXPECT_EQ(UI::ScrollView::ItemByIndex(widget, data, index), nullptr) << index;
    Engine::ListItem* view = UI::ScrollView::ItemByIndex(widget, data, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetNode().GetComponent<Entry>()->value, 7);

    // A refresh hands the same views out again: initialised once, bound each time.
    auto& adapter = node.AddComponent<UI::ScrollView::InfiniteScrollView>();
    adapter.Init();
    for (int i = 0; i < 3; ++i)
        adapter.AddItemData(Value(i));
    app.RunFrame();
    // The count stays 3, so the refresh changes no data and leaves only a second binding to
    // observe.
    adapter.listview->SetListItemCount(3, true);
    app.RunFrame();
    int bound = 0;
    for (Engine::ListItem* item : adapter.listview->ShownItems()) {
        const auto* entry = item->GetNode().GetComponent<Entry>();
        EXPECT_EQ(entry->inits, 1);
        // One binding from the first frame and one from the refresh. Three additions before a
        // single frame did not bind a view three times.
        EXPECT_EQ(entry->binds, 2);
        ++bound;
    }
    // Keeps the loop from passing on an empty list.
    EXPECT_EQ(bound, 3);
}

TEST_F(Lists, TheGridShowsNothingPastItsDataAndTheAdapterWorksWithoutAWidget) {
    Engine::Node& node = ListNode<Engine::StaggeredGrid>("Grid");
    auto& grid = node.AddComponent<UI::ScrollView::InfiniteGridScrollView>();
    // Three columns of 200 fill the width of 600 exactly.
    grid.Init(200.0f, 3);
    ASSERT_NE(grid.listview, nullptr);
    EXPECT_EQ(grid.listview->LayoutParam().columnOrRowCount, 3);
    app.RunFrame();
    EXPECT_TRUE(grid.listview->ShownItems().empty()) << "cells before any data show nothing";
    for (int i = 0; i < 5; ++i)
        grid.AddItemData(Value(i));
    app.RunFrame();
    // Five items take two rows, and the empty sixth cell must not add a value.
    EXPECT_EQ(Shown(*grid.listview), (std::vector<int>{0, 1, 2, 3, 4}));
    grid.RemoveItemData(grid.itemData.front());
    app.RunFrame();
    EXPECT_EQ(Shown(*grid.listview), (std::vector<int>{1, 2, 3, 4}));

    Engine::Node& bare = canvas->CreateChild("Bare", Engine::ETransformKind::Rect);
    // This node has no list widget. The calls below must still work: the adapter stores the data,
    // and the move does nothing.
    auto& alone = bare.AddComponent<UI::ScrollView::InfiniteScrollView>();
    alone.Init();
    alone.AddItemData(Value(1));
    alone.MoveToIndex(0);
    EXPECT_EQ(alone.itemData.size(), 1u);
    EXPECT_EQ(alone.CurIndex(), -1);
    // Zero although one item is stored, and the current index is -1: without a widget the adapter
    // reports no position and no items to move to.
    EXPECT_EQ(alone.MaxIndex(), 0);
}

} // namespace
} // namespace Varnel::Testing
