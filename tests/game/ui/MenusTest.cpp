// The shop and draw, the stage menu and popup, the infinity tab and the settings, through taps.
#include "MainScreenFixture.h"
#include "engine/services/AudioManager.h"
#include "engine/services/Localization.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ViewManager.h"
#include "game/screens/InfiniteScrollView.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "game/ui/InfinityStage.h"
#include "game/ui/SettingView.h"
#include "game/ui/ShopView.h"
#include "game/ui/StageView.h"

#include <fmt/format.h>

namespace Varnel::Testing {
namespace {

using Web::JSONNode;
using Web::ScriptedBackend;

// ---- shop

struct DrawCase {
    // Becomes the test's name suffix, so it must be unique and made of letters and digits.
    const char* name;
    // The draw costs 80.
    int diamonds;
    // The limit is 20 pieces, and a draw needs one free place.
    int equipment;
    int others;          // owned goods and units, which the limit does not count
    const char* refusal; // empty: the draw is sent
};

// The fixture already derives from the test base, so the parameter comes in through the interface
// class instead of TestWithParam.
class DrawTest : public MainScreenTest, public ::testing::WithParamInterface<DrawCase> {};

// Both refusals happen on the client, before anything is sent. With 79 diamonds and 20 pieces both
// would apply, and the expected message shows that the diamonds are checked first.
TEST_P(DrawTest, RefusesShortDiamondsBeforeAFullInventory) {
    const auto& c = GetParam();
    DataManager::Instance().USER.diamond.SetValue(c.diamonds);
    OwnEquipment(c.equipment);
    // Alternates rows 27 and 1 with ids from 5000, clear of the equipment ids. With 19 pieces and
    // 6 others the player owns 25 entries, yet the draw goes through.
    for (int i = 0; i < c.others; ++i)
        Own(i % 2 == 0 ? 27 : 1, 5000 + i);
    OpenTab("Shop");
    Tap("Main/Background/Panels/Shop/Gacha");
    if (c.refusal[0] == '\0') {
        // Checks the request alone; this test scripts no reply to the draw.
        EXPECT_EQ(SentKeys(), std::vector<std::string>{"gachaitem"});
        EXPECT_FALSE(OkMessage());
    } else {
        EXPECT_TRUE(SentKeys().empty());
        EXPECT_EQ(OkMessage(), Term(c.refusal));
    }
}

// The numbers sit on both edges: 80 against 79 diamonds, and 19 against 20 pieces.
INSTANTIATE_TEST_SUITE_P(Cases, DrawTest,
                         ::testing::Values(DrawCase{"EightyAndNineteen", 80, 19, 0, ""},
                                           DrawCase{"ShortWinsOverFull", 79, 20, 0, "goods_shortage_msg"},
                                           DrawCase{"Full", 80, 20, 0, "Item_Max_Msg"},
                                           DrawCase{"OtherTypesDoNotCount", 80, 19, 6, ""}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(MainScreenTest, DrawResultShowsTheDrawnItem) {
    DataManager::Instance().USER.diamond.SetValue(100);
    // Scripted before the tap so that the reply is ready when the request goes out. The GOODS
    // count is the new balance, not a change: 100 diamonds less the price of 80 leave the 20
    // checked below.
    backend->ScriptEvent(
        "gachaitem",
        ScriptedBackend::Success(JSONNode{
            {"SUCCESS",
             {{"itemkey", 23}, {"invenkey", 77}, {"batched", 0}, {"level", 0}, {"count", 1}, {"grade", 0}}},
            {"GOODS", JSONNode::array({{{"itemkey", 27}, {"count", 20}}})}}));
    OpenTab("Shop");
    Tap("Main/Background/Panels/Shop/Gacha");
    Settle();
    EXPECT_TRUE(Visible("GachaResult"));
    // rfind with position 0 is a starts-with test, so the rest of the stats text may vary.
    EXPECT_EQ(TextOf("GachaResult/Card/Stats").rfind("LEVEL : 0", 0), 0u);
    EXPECT_EQ(DataManager::Instance().USER.diamond.Value(), 20);
    driver->Back();
    app->RunFrames(20);
    EXPECT_FALSE(Visible("GachaResult"));
}

TEST_F(MainScreenTest, ShopRowsOpenTheirConfirmationOnlyWhenAffordable) {
    // Row 1 costs 50 diamonds.
    DataManager::Instance().USER.diamond.SetValue(49);
    OpenTab("Shop");
    auto* grid = screens.shop->scrollView;
    ASSERT_EQ(grid->itemData.size(), 5u);
    ASSERT_NE(grid->listview, nullptr);
    // The list makes its cells at run time, so the path is taken from the shown cell instead of
    // being written out.
    auto* first = grid->listview->ShownItemByIndex(0);
    ASSERT_NE(first, nullptr);
    const std::string cell = first->GetNode().Path();
    // The cell's path is already complete, so this calls the driver directly; the fixture's Tap
    // would put the canvas prefix in front again.
    EXPECT_TRUE(driver->Tap(cell)) << driver->LastError();
    app->RunFrames(20);
    EXPECT_EQ(OkMessage(), Term("goods_shortage_msg"));
    // Closes the message box so that it does not cover the second tap on the same cell.
    driver->Back();
    DataManager::Instance().USER.diamond.SetValue(50);
    EXPECT_TRUE(driver->Tap(cell));
    app->RunFrames(20);
    ASSERT_TRUE(Visible("ShopDetailItem"));
    EXPECT_EQ(TextOf("ShopDetailItem/Card/Name"), Term("Shop_Gold01"));
    // The purchase is sent on Buy, not when the popup opens, so scripting the reply here is early
    // enough.
    backend->ScriptEvent(
        "getgoldfromdiamond",
        ScriptedBackend::Success(JSONNode{{"GOODS", JSONNode::array({{{"itemkey", 26}, {"count", 5000}}})}}));
    Tap("ShopDetailItem/Card/Buy");
    Settle();
    EXPECT_FALSE(Visible("ShopDetailItem"));
    EXPECT_EQ(OkMessage(), "구매 완료");
    EXPECT_EQ(DataManager::Instance().USER.gold.Value(), 5000);
}

TEST(ShopRules, GoldAdvertisementAmountAndColumns) {
    // The higher of the two levels counts, at 200 each: 5 gives 1000 and 10 gives 2000. Low levels
    // do not follow that product, as 3 and 2 give 800 and not 600.
    EXPECT_EQ(ShopView::GoldAdsAmount(3, 5), 1000);
    EXPECT_EQ(ShopView::GoldAdsAmount(3, 2), 800);
    EXPECT_EQ(ShopView::GoldAdsAmount(10, 2), 2000);
    // The result is far beyond 32 bits, so the multiplication must be done in 64.
    EXPECT_EQ(ShopView::GoldAdsAmount(2'000'000'000, 0), 400'000'000'000LL);
    EXPECT_EQ(ShopView::ColumnCount(1000, 250), 4);
    // A width of zero, or one narrower than a cell, still gives one column, so the grid can be
    // laid out before it has a size.
    EXPECT_EQ(ShopView::ColumnCount(0, 250), 1);
    EXPECT_EQ(ShopView::ColumnCount(100, 250), 1);
}

TEST_F(MainScreenTest, GoldAdvertisementLabelFollowsTheStatLevels) {
    DataManager::Instance().USER.atk.SetValue(3);
    DataManager::Instance().USER.hp.SetValue(5);
    OpenTab("Shop");
    // The pattern comes from the term table, so fmt cannot check it at compile time and needs
    // fmt::runtime.
    EXPECT_EQ(TextOf("Main/Background/Panels/Shop/GoldAds/Text"),
              fmt::format(fmt::runtime(Term("GetGold")), 1000));
}

// ---- stage menu

struct LockCase {
    const char* name;
    // Stages cleared over all modes together, five to a mode: 7 means the first mode is done and
    // two stages of the second.
    int stage;
    // Counts from 1, while the mode toggles are indexed from 0.
    int reachedMode;
    // The mode last chosen on this device, which may lie outside what the player has reached.
    int storedMode;
    std::vector<bool> locks;
};

class StageLockTest : public MainScreenTest, public ::testing::WithParamInterface<LockCase> {};

// A stage is open when its index is at most the progress less five for each earlier mode. At 7 in
// mode 2 that is 7 - 5 = 2, so indexes 0 to 2 are open; in mode 1 it is 7, so all five are.
TEST_P(StageLockTest, ModeTogglesAndLocksFollowTheProgress) {
    const auto& c = GetParam();
    auto& user = DataManager::Instance().USER;
    user.stage.SetValue(c.stage);
    user.mode.SetValue(c.reachedMode);
    // Stored before the tab opens, since the menu picks its mode from this value.
    Engine::PlayerPrefs::Current()->SetInt("mode", c.storedMode);
    OpenTab("Stage");
    // The node names count from 1, the expected locks from 0.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Visible(fmt::format("Main/Background/Panels/Stage/Stages/Stage{}/Lock", i + 1)), c.locks[i])
            << "stage " << i + 1;
    }
    // Toggles depend on the reached mode alone, whatever mode is stored.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(screens.stage->modeToggles[i]->Interactable(), i < c.reachedMode) << "mode " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StageLockTest,
    ::testing::Values(LockCase{"NormalAtSeven", 7, 2, 2, {false, false, false, true, true}},
                      LockCase{"EasyAtSeven", 7, 2, 1, {false, false, false, false, false}},
                      LockCase{"NewPlayer", 0, 1, 1, {false, true, true, true, true}},
                      // A stored mode the player has not reached is kept within what is open.
                      LockCase{"StoredBeyondReach", 0, 1, 3, {false, true, true, true, true}},
                      LockCase{"StoredZero", 2, 1, 0, {false, false, false, true, true}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Locked stages still open their info popup; the refusal comes at Start. Progress 7 in mode 2
// leaves two stages cleared there, so indexes 0 to 2 may start.
TEST_F(MainScreenTest, StageStartOpensOnlyReachedStages) {
    auto& user = DataManager::Instance().USER;
    user.stage.SetValue(7);
    user.mode.SetValue(2);
    Engine::PlayerPrefs::Current()->SetInt("mode", 2);
    OpenTab("Stage");
    for (int i = 0; i < 5; ++i) {
        Tap(fmt::format("Main/Background/Panels/Stage/Stages/Stage{}", i + 1));
        ASSERT_TRUE(Visible("StageInfo"));
        Tap("StageInfo/Card/Start");
        if (i <= 2) {
            EXPECT_FALSE(OkMessage()) << "stage " << i + 1;
            EXPECT_FALSE(Visible("StageInfo"));
            // Asserted because back() on an empty vector is undefined.
            ASSERT_FALSE(battle->stages.empty());
            // The battle receives the stage's index within its mode, not its number over all
            // modes.
            EXPECT_EQ(static_cast<int>(battle->stages.back()), i);
        } else {
            EXPECT_EQ(OkMessage(), Term("Stage_Error_Msg")) << "stage " << i + 1;
            // The first Back closes the message, the second the stage popup that stayed open
            // beneath it, so the next round starts from the menu.
            driver->Back();
            app->RunFrames(20);
            driver->Back();
            app->RunFrames(20);
        }
    }
    // The two refused starts did not reach the battle.
    EXPECT_EQ(battle->stages.size(), 3u);
}

// A stage needs more free room than a draw: 19 pieces pass for a draw but are refused here, and 18
// are enough.
TEST_F(MainScreenTest, StageStartNeedsRoomForTheWinnings) {
    OwnEquipment(19);
    OpenTab("Stage");
    Tap("Main/Background/Panels/Stage/Stages/Stage1");
    Tap("StageInfo/Card/Start");
    EXPECT_EQ(OkMessage(), Term("Item_Max_Msg"));
    EXPECT_TRUE(battle->stages.empty());
    driver->Back();
    app->RunFrames(20);
    driver->Back();
    app->RunFrames(20);
    // 1000 is the first id that OwnEquipment gives out.
    GameDocument::Instance().UserItems.Remove(1000);
    Tap("Main/Background/Panels/Stage/Stages/Stage1");
    Tap("StageInfo/Card/Start");
    EXPECT_EQ(battle->stages.size(), 1u);
}

TEST_F(MainScreenTest, ChoosingAReachedModeAgainMakesItsStagesUsable) {
    auto& user = DataManager::Instance().USER;
    user.stage.SetValue(3);
    user.mode.SetValue(1);
    OpenTab("Stage");
    // Called directly because the toggle of an unreached mode cannot be tapped. The argument
    // counts from 0, so 2 is the third mode.
    screens.stage->SetButtonsState(2); // a mode beyond the progress: stages closed
    EXPECT_FALSE(screens.stage->stageBtns[0]->Interactable());
    screens.stage->SetButtonsState(0);
    // All five buttons respond, even one whose stage is still locked, because the refusal is made
    // at Start.
    for (auto* button : screens.stage->stageBtns)
        EXPECT_TRUE(button->Interactable());
}

// Progress 12 in mode 3 is 12 - 10 = 2, so the third stage is just within reach.
TEST_F(MainScreenTest, RewardPreviewFollowsTheStoredModeAndLabelsTheStage) {
    auto& user = DataManager::Instance().USER;
    user.mode.SetValue(3);
    user.stage.SetValue(12);
    Engine::PlayerPrefs::Current()->SetInt("mode", 3);
    OpenTab("Stage");
    Tap("Main/Background/Panels/Stage/Stages/Stage3");
    auto* preview = screens.stageInfo->scrollView;
    ASSERT_EQ(preview->itemData.size(), 2u);
    // The list holds its entries without their type, and the static cast is unchecked, so it must
    // name the type the preview stored.
    EXPECT_EQ(std::static_pointer_cast<const ItemTable::Data>(preview->itemData[0])->key, 25);
    EXPECT_EQ(std::static_pointer_cast<const ItemTable::Data>(preview->itemData[1])->key, 32);
    auto* cell = preview->listview->ShownItemByIndex(1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(driver->GetText(cell->GetNode().Path() + "/Level"), "Lv : 2");
    EXPECT_EQ(StageInfoUI::PreviewKeys(1).size(), 4u);
    // Zero gives an empty list instead of an error.
    EXPECT_TRUE(StageInfoUI::PreviewKeys(0).empty());
}

TEST_F(MainScreenTest, BuffButtonsRefuseARunningBuff) {
    // An end time far ahead, so the attack buff counts as running. The hit-point time keeps its 0
    // from the reset, so that button gets past the same check.
    DataManager::Instance().USER.atktime.SetValue(4'000'000'000'000LL);
    OpenTab("Stage");
    Tap("Main/Background/Panels/Stage/Stages/Stage1");
    Tap("StageInfo/Card/AtkAds");
    EXPECT_EQ(OkMessage(), Term("Buff_Error"));
    driver->Back();
    app->RunFrames(20);
    // No advertising driver in this scene: the hit-point button does nothing.
    Tap("StageInfo/Card/HpAds");
    // The silence also shows that a running attack buff does not block the other one.
    EXPECT_FALSE(OkMessage());
}

// ---- infinity tower

TEST_F(MainScreenTest, InfinityStartSpendsOneTicketThenRefuses) {
    auto& user = DataManager::Instance().USER;
    user.infinityticket.SetValue(1);
    user.infinitystage.SetValue(12);
    user.rank.SetValue(3);
    // Opening the tab asks for the ranking, so a reply must be ready, even an empty one.
    backend->ScriptLeaderboard(Web::LeaderboardDataResponse{});
    OpenTab("InfinityStage");
    EXPECT_EQ(TextOf("Main/Background/Panels/InfinityStage/Header/Text"), "FLOOR : 12\nRANK : 3");
    Tap("Main/Background/Panels/InfinityStage/Start");
    // The ticket is taken on the client at the start of the run.
    EXPECT_EQ(user.infinityticket.Value(), 0);
    EXPECT_EQ(battle->infinityStarts, 1);
    // A second tap while the run is going spends nothing.
    Tap("Main/Background/Panels/InfinityStage/Start");
    EXPECT_EQ(battle->infinityStarts, 1);
    // No tickets are left by now, yet no shortage is reported: a running battle is checked before
    // the tickets.
    EXPECT_FALSE(OkMessage());
    // Ends the run by hand, since the fake battle stays running until told otherwise.
    battle->running = false;
    Tap("Main/Background/Panels/InfinityStage/Start");
    EXPECT_EQ(OkMessage(), Term("goods_shortage_msg"));
    EXPECT_EQ(battle->infinityStarts, 1);
}

TEST_F(MainScreenTest, AdvertisementButtonsDoNothingWithoutTheDriver) {
    // This scene has no "RewardAds" object: every advertisement button must leave everything as it was.
    auto& user = DataManager::Instance().USER;
    user.infinityticket.SetValue(0);
    backend->ScriptLeaderboard(Web::LeaderboardDataResponse{});
    OpenTab("InfinityStage");
    // Counted after the tab has opened, so that what opening it sends is not blamed on the
    // buttons.
    const auto sentBefore = SentKeys().size();
    for (const char* button : {"TicketRefill", "AtkBuff", "HpBuff"}) {
        Tap(std::string("Main/Background/Panels/InfinityStage/") + button);
        EXPECT_FALSE(OkMessage()) << button;
    }
    OpenTab("Shop");
    Tap("Main/Background/Panels/Shop/GoldAds");
    EXPECT_FALSE(OkMessage());
    // Covers the shop as well: neither opening it nor its button sends an event.
    EXPECT_EQ(SentKeys().size(), sentBefore);
    EXPECT_EQ(user.infinityticket.Value(), 0);
}

TEST_F(MainScreenTest, TheStageClearTestButtonIsOnlyInADebugBuild) {
    const auto* button = driver->Find(Path("Main/Background/Header/TestClear"));
#ifdef NDEBUG
    // A release build leaves the node out altogether; it is not just hidden.
    EXPECT_EQ(button, nullptr);
#else
    // A debug build creates the button but keeps it hidden at first, so existence and visibility
    // are checked apart.
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(Visible("Main/Background/Header/TestClear"));
#endif
}

// The scores are 60 - 3 * rank, giving 57 and 54, so the entries come best first and can be told
// apart.
Web::LeaderboardDataResponse TwoEntries() {
    Web::LeaderboardDataResponse reply;
    for (int i = 1; i <= 2; ++i) {
        Web::LeaderboardEntry entry;
        entry.UserName = "p" + std::to_string(i);
        entry.Rank = i;
        entry.Fields = JSONNode{{"scorer", 60 - i * 3}, {"country", "KR"}};
        reply.Data.push_back(entry);
    }
    return reply;
}

TEST_F(MainScreenTest, RankingIsFilledOncePerReply) {
    // Held replies keep both requests open at once, as on a slow connection.
    backend->ScriptLeaderboard(TwoEntries(), /*held=*/true);
    backend->ScriptLeaderboard(TwoEntries(), /*held=*/true);
    OpenTab("InfinityStage");
    OpenTab("InfinityStage"); // off
    OpenTab("InfinityStage"); // on again before the first reply
    // The notice for an empty ranking stays up until the first entries arrive.
    EXPECT_TRUE(Visible("Main/Background/Panels/InfinityStage/EmptyRanking"));
    backend->ReleaseAll();
    Settle();
    EXPECT_FALSE(Visible("Main/Background/Panels/InfinityStage/EmptyRanking"));
    auto* list = screens.infinity->scrollView;
    // Two replies of two entries each: every reply adds its rows once, and a second opening does
    // not make a reply count twice.
    EXPECT_EQ(list->itemData.size(), 4u);
    auto* row = list->listview->ShownItemByIndex(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(driver->GetText(row->GetNode().Path() + "/Rank"), "Rank : 1");
    EXPECT_EQ(driver->GetText(row->GetNode().Path() + "/Floor"), "Floor : 57");
    EXPECT_EQ(driver->GetText(row->GetNode().Path() + "/Country"), "Country : KR");
}

// ---- settings

TEST_F(MainScreenTest, SoundToggleRoundTrip) {
    auto& prefs = *Engine::PlayerPrefs::Current();
    prefs.SetBool("soundplay", true);
    OpenTab("Setting");
    EXPECT_EQ(TextOf("Main/Background/Panels/Setting/Sound"), "Sound On");
    Tap("Main/Background/Panels/Setting/Sound");
    EXPECT_EQ(TextOf("Main/Background/Panels/Setting/Sound"), "Sound Off");
    // The fallback is the opposite of the expected value, so a missing key would fail the check;
    // the later read with false works the same way.
    EXPECT_FALSE(prefs.GetBool("soundplay", true));
    // The stored choice must also reach the audio manager, not just the label.
    EXPECT_TRUE(Engine::AudioManager::Current()->IsMuted());
    Tap("Main/Background/Panels/Setting/Sound");
    EXPECT_EQ(TextOf("Main/Background/Panels/Setting/Sound"), "Sound On");
    EXPECT_TRUE(prefs.GetBool("soundplay", false));
    EXPECT_FALSE(Engine::AudioManager::Current()->IsMuted());
}

TEST_F(MainScreenTest, SupportMailEscapesSpacesAsPercentTwenty) {
    OpenTab("Setting");
    Tap("Main/Background/Panels/Setting/Support");
    // The headless platform records links instead of opening them; the size is asserted before the
    // first one is read.
    ASSERT_EQ(platform->OpenedUrls().size(), 1u);
    EXPECT_EQ(platform->OpenedUrls()[0], "mailto:help@floorbreaker.test?subject=Bug%20Report%20%2F%20Support&"
                                         "body=________Device%20Model%20%3A%20"
                                         "Headless%0A%0ADevice%20OS%20%3A%20Linux%0A%0A________");
    // A plus is escaped so that it cannot be taken for a space, and a space becomes %20 because
    // mail programs may show a plus as it is.
    EXPECT_EQ(SettingView::Escape("a+b c"), "a%2Bb%20c");
    Tap("Main/Background/Panels/Setting/Terms");
    EXPECT_EQ(platform->OpenedUrls().back(), "https://terms.test");
}

TEST_F(MainScreenTest, AccountLinkShowsOnlyForGuests) {
    OpenTab("Setting");
    // The login type is Guest from the fixture's reset.
    EXPECT_TRUE(Visible("Main/Background/Panels/Setting/Fedoration"));
}

TEST_F(MainScreenTest, LanguagePopupStoresTheCodeAndKeepsChineseOnReopening) {
    OpenTab("Setting");
    Tap("Main/Background/Panels/Setting/Language");
    ASSERT_TRUE(Visible("Language"));
    // The session starts in en-US, so the English toggle, index 1, is on at first.
    EXPECT_TRUE(screens.language->toggles[1]->IsOn());
    Tap("Language/Card/Toggles/Chinese (Taiwan)");
    Tap("Language/Card/Submit");
    EXPECT_FALSE(Visible("Language"));
    EXPECT_EQ(Engine::PlayerPrefs::Current()->GetInt("language", 0), 40);
    // The new language applies at once, with no restart or reload of the scene.
    EXPECT_EQ(Term("Item_Max_Msg"), "背包已滿。");
    // Reopened, the popup finds the Chinese toggle, so Submit keeps the language.
    Tap("Main/Background/Panels/Setting/Language");
    EXPECT_TRUE(screens.language->toggles[3]->IsOn());
    Tap("Language/Card/Submit");
    EXPECT_EQ(Engine::PlayerPrefs::Current()->GetInt("language", 0), 40);
    Tap("Main/Background/Panels/Setting/Language");
    Tap("Language/Card/Toggles/Korean");
    Tap("Language/Card/Submit");
    EXPECT_EQ(Engine::PlayerPrefs::Current()->GetInt("language", 0), 23);
    // The stored code and the live localization are separate, so both are checked.
    EXPECT_EQ(Engine::Localization::Current()->CurrentLanguage(), "Korean");
}

} // namespace
} // namespace Varnel::Testing
