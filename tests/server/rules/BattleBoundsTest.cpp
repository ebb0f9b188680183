// The battle checks against figures worked out by hand from the shipped tables, not from the functions
// under test: the shortest stage battle, the time a clear must at least come after the previous battle,
// and which way the buff clock's slack leans.
//
// A new hero (attack 4, walks) on Easy stage 1 clears six floors and falls on the seventh. At its
// quickest (attack animations of one frame) a walking unit's turn is 1 + 60 + 1 + 60 = 122 frames (wait,
// walk, attack, walk home), a kiting one's 1 + 1 + 60 = 62. A floor is 1 + 1 + 60 frames of waits (60
// more on the boss floor 5) plus the turns: the hero strikes ceil(hp / 4) times, the monster once less;
// on the floor the hero fell on, once each.
//   floor:    1    2    3    4 (kiter)  5 (boss, hp 12)  6    7 (kiter, fell)
//   frames:  428  428  428  368        732              428  246
// With the stage's first and last frame that is 3060 frames, 51,000 ms. The check allows a tenth less and
// a second for the network: 51,000 - 5,100 - 1,000 = 44,900 ms.
#include "RulesFixture.h"
#include "server/rules/BattleCheck.h"

namespace GameServer::Test {
namespace {

constexpr std::int64_t kSecondMs = 1000;
constexpr std::int64_t kMinuteMs = 60 * kSecondMs;

class BattleBoundsTest : public RulesFixture {
protected:
    void CheckTimes() {
        ServerConfig config = TestConfig();
        config.battleTimeCheck = true;
        Restart(config);
        _economy = std::make_unique<Economy>(config.economy, _service->Tables());
    }
    static Attributes Stage(int floor) { return {{"mode", 1}, {"stage", 0}, {"floor", floor}}; }

    std::unique_ptr<Economy> _economy;
};

TEST_P(BattleBoundsTest, AClearMayComeNoSoonerThanItsWorkedOutShortestTime) {
    CheckTimes();
    EXPECT_EQ(ShortestStageMs(State(), *_economy, 0, 1, 6), 51000);
    Event("clearstage", Stage(6)); // the first battle has nothing to measure from
    _clock.nowMs += 44899;
    ExpectRefused("clearstage", Stage(6));
    _clock.nowMs += 1;
    Event("clearstage", Stage(6));
}

// A buff ran for 30 minutes; a node whose clock is up to the slack (600 s) behind ours may have let it
// run that much longer. So it counts for a battle that began up to 600 s after it ended by our clock,
// and not later: with it the hero (attack 8) clears the stage, without it it cannot.
TEST_P(BattleBoundsTest, TheBuffSlackStretchesABuffNeverShortensIt) {
    struct Case {
        std::int64_t beganAfterEndMs;
        bool counts;
    };
    for (const Case c : {Case{.beganAfterEndMs = 599 * kSecondMs, .counts = true},
                         Case{.beganAfterEndMs = 601 * kSecondMs, .counts = false}}) {
        SCOPED_TRACE(c.beganAfterEndMs);
        NewPlayer("slack-" + std::to_string(c.beganAfterEndMs));
        const std::int64_t start = _clock.nowMs;
        Event("setbuff", {{"type", 0}});
        // The battle before ends there, so the next began then.
        _clock.nowMs = start + 30 * kMinuteMs + c.beganAfterEndMs;
        Event("clearstage", Stage(0));
        _clock.nowMs += kMinuteMs;
        if (c.counts) {
            EXPECT_TRUE(Event("clearstage", Stage(10))["SUCCESS"].is_array());
        } else {
            ExpectRefused("clearstage", Stage(10));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, BattleBoundsTest, testing::Values(EStoreKind::Sqlite, EStoreKind::Postgres),
                         StoreKindName);

} // namespace
} // namespace GameServer::Test
