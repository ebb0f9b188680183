// Battles take time, and bonus items drift only across real stage battles: a clear that comes sooner
// after the previous battle than its floors could be fought is refused (a setting, on by default), and
// a claim no hero of the player's could make does not open a new bonus item.
#include "RulesFixture.h"
#include "server/rules/BattleCheck.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>

namespace GameServer::Test {
namespace {

class BattleTimeTest : public RulesFixture {
protected:
    void SetUp() override {
        RulesFixture::SetUp();
        if (IsSkipped()) return;
        Check(true);
    }

    void Check(bool on) {
        ServerConfig config = TestConfig();
        config.battleTimeCheck = on;
        Restart(config);
        _economy = std::make_unique<Economy>(config.economy, _service->Tables());
    }

    static Attributes Stage(int floor) { return {{"mode", 1}, {"stage", 0}, {"floor", floor}}; }
    std::int64_t Gold() { return State().record.gold; }

    std::unique_ptr<Economy> _economy;
};

TEST_P(BattleTimeTest, AClearSoonerThanItsFloorsCouldBeFoughtIsRefused) {
    const std::int64_t shortest = ShortestStageMs(State(), *_economy, 0, 1, 6);
    // Six floors and the one the hero fell on, each with its 1.0 s end wait and a walk there and back.
    EXPECT_GT(shortest, 7 * 3000);

    Event("clearstage", Stage(6)); // the first battle has nothing to measure from
    const std::int64_t gold = Gold();
    for (int i = 0; i < 200; ++i) {
        _clock.nowMs += 1;
        ExpectRefused("clearstage", Stage(6));
    }
    _clock.nowMs += shortest / 2;
    ExpectRefused("clearstage", Stage(6));
    EXPECT_EQ(Gold(), gold);
    _clock.nowMs += shortest / 2;
    Event("clearstage", Stage(6));
    EXPECT_GT(Gold(), gold);

    // A tower run is measured from the end of the stage battle, by the floors it climbed.
    Set({.infinitystage = 1});
    const std::int64_t climb = ShortestInfinityMs(State(), *_economy, 4);
    EXPECT_GT(climb, 3 * 2000);
    ExpectRefused("clearinfinity", {{"floor", 4}});
    _clock.nowMs += climb;
    Event("clearinfinity", {{"floor", 4}});
    // Stopped as soon as it began: no time at all is needed.
    Event("clearinfinity", {{"floor", 4}});
}

TEST_P(BattleTimeTest, TheCheckCanBeTurnedOff) {
    Check(false);
    for (int i = 0; i < 5; ++i)
        Event("clearstage", Stage(6));

    const TestSupport::TempFolder folder("fb-battle-time");
    folder.Write("server.toml", "[rules]\nbattle_time_check = false\n");
    EXPECT_FALSE(LoadServerConfig(folder.Path() / "server.toml").battleTimeCheck);
    EXPECT_TRUE(ServerConfig{}.battleTimeCheck);
}

TEST_P(BattleTimeTest, AClaimBelowTheWeakestHeroOpensNoNewBonusItem) {
    Check(false); // even where battles may take no time
    ASSERT_EQ(LeastStageFloors(State(), *_economy, 0, 1), 6);
    Event("setbonusitem", {{"type", 1}});
    const std::int64_t gold = Gold();
    // Floor 0 over and over: the hero clears six floors of stage 0 whatever it wears.
    for (int i = 0; i < 50; ++i) {
        Event("clearstage", Stage(0));
        ExpectRefused("setbonusitem", {{"type", 1}});
    }
    EXPECT_EQ(Gold(), gold);
    // A battle this hero could have fought ends the bonus's battle as before.
    Event("clearstage", Stage(6));
    const std::int64_t paid = Gold();
    Event("setbonusitem", {{"type", 1}});
    EXPECT_EQ(Gold(), paid + 200);
}

INSTANTIATE_TEST_SUITE_P(Stores, BattleTimeTest, testing::Values(EStoreKind::Sqlite, EStoreKind::Postgres),
                         StoreKindName);

} // namespace
} // namespace GameServer::Test
