// The main screen's frame: counters, buff countdowns, the battle tabs, the stop button and the damage
// number; and the hero screen's upgrades.
#include "MainScreenFixture.h"

#include "engine/object/Node.h"
#include "engine/render/Camera.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ViewManager.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "game/state/ItemTableGameRules.h"
#include "game/ui/HeroInfoUI.h"
#include "game/ui/MainUI.h"
#include "game/util/TimeZoneUtility.h"

#include <chrono>

namespace Varnel::Testing {
namespace {

using Web::ScriptedBackend;

// Fixed wall-clock base in milliseconds since 1970. The virtual clock's seconds are added to it,
// so buff end times and the UTC the game reads share one scale and repeat on every run.
constexpr std::int64_t kNowMillis = 1'800'000'000'000;

class MainUITest : public MainScreenTest {
protected:
    void SetUp() override {
        // The base fixture has to run first, because `start` below is read from its app.
        MainScreenTest::SetUp();
        // UTC follows the virtual clock, so a countdown ticks with the frames.
        TimeZoneUtility::SetUtcNowSource([this] {
            // While there is no app the clock stands still at kNowMillis instead of following a
            // null pointer.
            const auto elapsed = std::chrono::duration<double>(app ? app->Time() : 0.0);
            // The elapsed time is a double in seconds, which a system_clock time point does not
            // accept implicitly, hence the explicit cast to the clock's own tick.
            return std::chrono::system_clock::time_point(std::chrono::milliseconds(kNowMillis)) +
                   std::chrono::duration_cast<std::chrono::system_clock::duration>(elapsed);
        });
        // Taken after the base setup, so frames that setup may already have run do not shorten the
        // countdowns.
        start = app->Time();
    }
    // Milliseconds since 1970 at `seconds` from now (now is the test's start on the virtual clock).
    std::int64_t At(double seconds) const {
        // The fraction below a millisecond is cut off. With start at 2.0, At(3.5) is kNowMillis +
        // 5500.
        return kNowMillis + static_cast<std::int64_t>((start + seconds) * 1000.0);
    }
    double start = 0.0;
};

TEST_F(MainUITest, CountersShowTheFullDecimalNumbers) {
    auto& user = DataManager::Instance().USER;
    // Larger than 32 bits can hold, and long enough to show that the label neither groups the
    // digits nor shortens the number.
    user.gold.SetValue(12'345'678'901LL);
    user.diamond.SetValue(80);
    user.infinityticket.SetValue(3);
    app->RunFrame();
    EXPECT_EQ(TextOf("Main/Background/Header/Gold/Value"), "12345678901");
    EXPECT_EQ(TextOf("Main/Background/Header/Diamond/Value"), "80");
    EXPECT_EQ(TextOf("Main/Background/Header/Ticket/Value"), "3");
}

struct CountdownCase {
    const char* name;
    // Seconds from the test's start to the buff's end; negative when it ended before.
    double remaining;
    const char* text; // empty: the buff has ended
};

class CountdownTest : public MainUITest, public ::testing::WithParamInterface<CountdownCase> {};

TEST_P(CountdownTest, ShowsMinutesAndSecondsOrEndsTheBuff) {
    const auto& c = GetParam();
    auto& user = DataManager::Instance().USER;
    // The label shows whole seconds, rounded down. One frame after the start a little under 125.4
    // s remain, which gives 125 s, or 02:05.
    user.atktime.SetValue(At(c.remaining));
    app->RunFrame();
    if (c.text[0] != '\0') {
        EXPECT_TRUE(Visible("Main/Background/AtkBuff"));
        EXPECT_EQ(TextOf("Main/Background/AtkBuff/Timer"), c.text);
        // A running buff keeps its end time; the display must not clear it.
        EXPECT_NE(user.atktime.Value(), 0);
    } else {
        // Ending a buff writes 0 back to the user's data as well as hiding the icon.
        EXPECT_EQ(user.atktime.Value(), 0);
        EXPECT_FALSE(Visible("Main/Background/AtkBuff"));
    }
}

// UnderASecond marks the boundary: 0.8 s rounds down to zero whole seconds, so the buff ends at
// once and 00:00 is not shown.
INSTANTIATE_TEST_SUITE_P(Cases, CountdownTest,
                         ::testing::Values(CountdownCase{"TwoMinutesFive", 125.4, "02:05"},
                                           CountdownCase{"UnderAMinute", 59.9, "00:59"},
                                           CountdownCase{"UnderASecond", 0.8, ""},
                                           CountdownCase{"InThePast", -30.0, ""}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Frames are a sixtieth of a second. After 60 of them 2.5 s of the first 3.5 s remain, shown as
// 00:02. After 210 more the clock is at 4.5 s, past the old end, and the renewed buff has about
// 95.5 s left, shown as 01:35.
TEST_F(MainUITest, CountdownRunsOutAndARenewedBuffOutlivesTheOldCountdown) {
    auto& user = DataManager::Instance().USER;
    user.hptime.SetValue(At(3.5));
    app->RunFrames(60);
    EXPECT_EQ(TextOf("Main/Background/HpBuff/Timer"), "00:02");
    // Renewed before the first one runs out: the old countdown must not end the new buff.
    user.hptime.SetValue(At(100.0));
    // Half a second past a tick, so the text does not depend on which frame the tick lands in.
    app->RunFrames(4 * 60 - 30);
    // If the first countdown were still alive, it would have set this to 0 at its own end.
    EXPECT_EQ(user.hptime.Value(), At(100.0));
    EXPECT_EQ(TextOf("Main/Background/HpBuff/Timer"), "01:35");
    // At() counts from the test's start, so the time already spent is added to make the buff end
    // 1.5 s from now.
    user.hptime.SetValue(At(app->Time() - start + 1.5));
    app->RunFrames(2 * 60 + 5);
    EXPECT_EQ(user.hptime.Value(), 0);
    EXPECT_FALSE(Visible("Main/Background/HpBuff"));
}

TEST_F(MainUITest, BattleTabsAreRefusedDuringABattleOthersSwitch) {
    GameDocument::Instance().IsBattle.SetValue(true);
    app->RunFrame();
    // Cleared after the battle has begun, so that only sounds caused by the tap are compared.
    shell->sounds.clear();
    OpenTab("Stage");
    EXPECT_EQ(OkMessage(), Term("Battle_Tab_Ignore"));
    // The refused toggle must return to off, or the tab would look selected while its panel stays
    // closed.
    EXPECT_FALSE(screens.main->toggles[0]->IsOn());
    EXPECT_FALSE(Visible("Main/Background/Panels/Stage"));
    // The refusal runs the handler again with the tab off.
    EXPECT_EQ(shell->sounds, std::vector<std::string>{"Page"});
    // The first message is dismissed so that the next check reads the one raised by the second
    // tab.
    Tap("MessageBox_OK/Panel/OK");
    OpenTab("InfinityStage");
    EXPECT_EQ(OkMessage(), Term("Battle_Tab_Ignore"));
    Tap("MessageBox_OK/Panel/OK");
    for (const char* tab : {"Item", "Shop", "Setting"}) {
        OpenTab(tab);
        EXPECT_TRUE(Visible(std::string("Main/Background/Panels/") + tab)) << tab;
    }
}

TEST_F(MainUITest, ABattleStartSwitchesTheOpenTabOffAndHidesTheHero) {
    OpenTab("Shop");
    ASSERT_TRUE(Visible("Main/Background/Panels/Shop"));
    ASSERT_TRUE(Visible("HeroInfo"));
    shell->sounds.clear();
    GameDocument::Instance().IsBattle.SetValue(true);
    // Twenty frames, a third of a second, leave time for the panel and the hero to disappear.
    app->RunFrames(20);
    EXPECT_FALSE(Visible("Main/Background/Panels/Shop"));
    EXPECT_EQ(shell->sounds, std::vector<std::string>{"Page"});
    EXPECT_FALSE(Visible("HeroInfo"));
    EXPECT_FALSE(Visible("Main/Background/StopButton")) << "a stage battle has no stop button";
    GameDocument::Instance().IsBattle.SetValue(false);
    app->RunFrames(20);
    EXPECT_TRUE(Visible("HeroInfo"));
}

TEST_F(MainUITest, TheStopButtonShowsDuringAnInfinityRunAndEndsIt) {
    // This flag separates an infinity run from a stage battle; with IsBattle alone the button
    // stays hidden. It is set first so that it already holds when the battle starts.
    battle->running = true;
    GameDocument::Instance().IsBattle.SetValue(true);
    app->RunFrame();
    ASSERT_TRUE(Visible("Main/Background/StopButton"));
    Tap("Main/Background/StopButton");
    EXPECT_EQ(battle->stops, 1);
    // The tap is only checked for its stop call, so the test ends the battle state itself to see
    // the button go.
    GameDocument::Instance().IsBattle.SetValue(false);
    app->RunFrame();
    EXPECT_FALSE(Visible("Main/Background/StopButton"));
}

TEST_F(MainUITest, ADamageNumberRisesFromAboveTheUnitAndHides) {
    Engine::Node& cameraNode = app->CreateNode("Main Camera");
    // The tag marks this as the main camera. It is in place before SetDmgText, which is given a
    // world position and has to place a text on the canvas.
    cameraNode.SetTag("MainCamera");
    auto& camera = cameraNode.AddComponent<Engine::Camera>();
    cameraNode.SetWorldPosition({0, 0});
    app->RunFrame();
    screens.main->SetDmgText({2, -1}, 25);
    Engine::Node& dmg = screens.main->dmgText->GetNode();
    // The text's node is positioned on the canvas, so its position is turned back into world units
    // before it is compared with the unit's.
    const auto toWorld = [&](Engine::Vec2 canvasPoint) { return camera.ScreenToWorldPoint(canvasPoint); };
    EXPECT_EQ(screens.main->dmgText->GetText(), "25");
    EXPECT_TRUE(dmg.ActiveInHierarchy());
    EXPECT_NEAR(toWorld(dmg.WorldPosition()).x, 2.0f, 1e-3);
    // The number starts half a unit above the given point: -1 + 0.5 = -0.5.
    EXPECT_NEAR(toWorld(dmg.WorldPosition()).y, -0.5f, 1e-3);
    // One frame more than a second. By then the text has risen 1.3 units, from -0.5 to 0.8, and is
    // switched off; its last position can still be read.
    app->RunFrames(61);
    EXPECT_NEAR(toWorld(dmg.WorldPosition()).y, 0.8f, 1e-3);
    EXPECT_FALSE(dmg.ActiveInHierarchy());
}

// ---- the hero screen

struct UpgradeCase {
    const char* name;
    int atk;
    int hp;
    std::int64_t gold;
    const char* button;
    // True when the request goes out; false when the shortage message must appear instead.
    bool sends;
};

class UpgradeTest : public MainScreenTest, public ::testing::WithParamInterface<UpgradeCase> {};

// The price is the current level of the tapped stat times 1000: level 3 costs 3000, so 3000 gold
// is enough and 2999 is not. Level 0 costs nothing and works with an empty purse.
TEST_P(UpgradeTest, ChecksOnlyTheGoldAgainstLevelTimesAThousand) {
    const auto& c = GetParam();
    auto& user = DataManager::Instance().USER;
    user.atk.SetValue(c.atk);
    user.hp.SetValue(c.hp);
    user.gold.SetValue(c.gold);
    // Scripted before the tap, so the reply is ready when the request arrives. In the refused
    // cases it stays unused.
    backend->ScriptEvent("statupgrade", ScriptedBackend::Success(Web::JSONNode{{"atk", c.atk + 1}, {"hp", c.hp + 1}}));
    Tap(std::string("HeroInfo/Card/") + c.button);
    Settle();
    if (c.sends) {
        EXPECT_EQ(SentKeys(), std::vector<std::string>{"statupgrade"});
        // Success is reported by a toast, never by a message box the player has to close.
        EXPECT_FALSE(OkMessage());
        ASSERT_FALSE(shell->toasts.empty());
    } else {
        EXPECT_TRUE(SentKeys().empty());
        EXPECT_EQ(OkMessage(), Term("goods_shortage_msg"));
    }
}

// In both short cases the other stat is at level 0. Pricing by the wrong stat would make the
// upgrade free and send the request.
INSTANTIATE_TEST_SUITE_P(Cases, UpgradeTest,
                         ::testing::Values(UpgradeCase{"AtkExactGold", 3, 0, 3000, "AtkUpgrade", true},
                                           UpgradeCase{"AtkOneGoldShort", 3, 0, 2999, "AtkUpgrade", false},
                                           UpgradeCase{"HpLevelZeroIsFree", 0, 0, 0, "HpUpgrade", true},
                                           UpgradeCase{"HpOneGoldShort", 0, 7, 6999, "HpUpgrade", false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(MainScreenTest, HeroScreenShowsLevelsPricesAndTheEquipment) {
    auto& user = DataManager::Instance().USER;
    Own(11, 1);
    user.atk.SetValue(12);
    app->RunFrame();
    EXPECT_EQ(TextOf("HeroInfo/Card/AtkUpgrade/Level"), "Lv 12");
    EXPECT_EQ(TextOf("HeroInfo/Card/AtkUpgrade/Cost"), "12000");
    // The hit-point level was never set, so it is 0 and so is its price.
    EXPECT_EQ(TextOf("HeroInfo/Card/HpUpgrade/Cost"), "0");
    EXPECT_FALSE(Visible("HeroInfo/Card/Weapon/Icon"));
    EXPECT_FALSE(Visible("HeroInfo/Card/Armor/Level"));
    Own(28, 5, 4);
    // The armor slot holds the inventory key 5 given to Own() above, not the item key 28. The
    // level shown, 4, comes from that owned item.
    user.armor.SetValue(5);
    app->RunFrame();
    EXPECT_TRUE(Visible("HeroInfo/Card/Armor/Icon"));
    EXPECT_EQ(TextOf("HeroInfo/Card/Armor/Level"), "Lv 4");
    EXPECT_EQ(TextOf("HeroInfo/Card/Stats"), GetMainStat(*GameDocument::Instance().GetHero()));
    EXPECT_NE(TextOf("HeroInfo/Card/Stats").find("ATK : 13"), std::string::npos);
}

} // namespace
} // namespace Varnel::Testing
