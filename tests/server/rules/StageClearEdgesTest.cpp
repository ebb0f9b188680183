// A stage's clear is its tenth floor: nine floors, by a hero strong enough for all ten, pay their floors
// and open nothing.
#include "ReplyChecks.h"
#include "RulesFixture.h"

namespace GameServer::Test {
namespace {

using nlohmann::json;

class StageClearEdgesTest : public RulesFixture {};

TEST_P(StageClearEdgesTest, NineFloorsAreNoClearAndTenAre) {
    Set({.atk = 500, .hp = 500});
    struct Case {
        int floor;
        bool clear;
    };
    for (const Case c : {Case{.floor = 9, .clear = false}, Case{.floor = 10, .clear = true}}) {
        SCOPED_TRACE(c.floor);
        const json reply = Event("clearstage", {{"mode", 1}, {"stage", 0}, {"floor", c.floor}});
        EXPECT_EQ(reply["SUCCESS"].is_array(), c.clear) << reply;
        EXPECT_EQ(reply["stage"], c.clear ? 1 : 0) << "the next stage opens on a clear only";
        EXPECT_EQ(State().record.stage, c.clear ? 1 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, StageClearEdgesTest,
                         testing::Values(EStoreKind::Sqlite, EStoreKind::Postgres), StoreKindName);

} // namespace
} // namespace GameServer::Test
