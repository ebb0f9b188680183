// The progress and reward events: stat upgrades, the shop, stage clears and infinity runs against the
// battle re-simulation, buffs, advertisement rewards and bonus items.
//
// Numbers from the shipped tables: a new hero (D weapon 3 + 1 = attack 4, D armour 10 + 1 = 11 hit
// points) clears six floors of Easy stage 1 and falls on floor 7; a doubled attack (8) clears it all.
// In the tower it wins floors 1 to 6 and falls on floor 7 (9 hit points take it three blows, and the
// two blows of 10 it takes meanwhile exceed its 11).
#include "ReplyChecks.h"
#include "RulesFixture.h"

#include <set>

namespace GameServer::Test {
namespace {

using nlohmann::json;
using Goods = std::map<std::int64_t, std::int64_t>;

constexpr std::int64_t kMinuteMs = 60 * 1000;
constexpr std::int64_t kDayMs = 24 * 60 * kMinuteMs;

class ProgressRulesTest : public RulesFixture {
protected:
    json Clear(int mode, int stage, int floor) {
        return Event("clearstage", {{"mode", mode}, {"stage", stage}, {"floor", floor}});
    }
    // A hero no stage resists.
    void MakeStrong() { Set({.atk = 500, .hp = 500}); }
};

TEST_P(ProgressRulesTest, StatUpgradesCostTheLevelTimesAThousand) {
    struct Case {
        int stat;
        std::int64_t level;
        std::int64_t gold;
        bool granted;
    };
    const Case cases[] = {
        {0, 0, 0, true}, {0, 3, 3000, true}, {0, 3, 2999, false}, {1, 0, 0, true}, {1, 12, 12500, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stat " << c.stat << " level " << c.level << " gold " << c.gold);
        const char* member = c.stat == 0 ? "atk" : "hp";
        Set({.gold = c.gold, .atk = c.level, .hp = c.level});
        if (!c.granted) {
            ExpectRefused("statupgrade", {{"stat", c.stat}});
            continue;
        }
        const json reply = Event("statupgrade", {{"stat", c.stat}});
        EXPECT_EQ(reply.size(), 2u) << reply; // the raised stat and the goods
        EXPECT_EQ(reply[member], c.level + 1);
        EXPECT_EQ(GoodsOf(reply)[26], c.gold - c.level * 1000);
        const PlayerRecord r = State().record;
        EXPECT_EQ(c.stat == 0 ? r.atk : r.hp, c.level + 1);
        EXPECT_EQ(c.stat == 0 ? r.hp : r.atk, c.level);
    }
    ExpectRefused("statupgrade", {{"stat", 2}});
}

TEST_P(ProgressRulesTest, ShopRowsExchangeTheirDiamondsForTheirGold) {
    const std::pair<int, std::pair<std::int64_t, std::int64_t>> rows[] = {
        {1, {50, 5000}}, {2, {100, 11000}}, {3, {300, 36000}}, {4, {500, 65000}}, {5, {1000, 140000}}};
    for (const auto& [key, price] : rows) {
        SCOPED_TRACE(key);
        const auto [diamonds, gold] = price;
        Set({.gold = 0, .diamond = diamonds - 1});
        ExpectRefused("getgoldfromdiamond", {{"shopkey", key}});
        Set({.diamond = diamonds});
        EXPECT_EQ(GoodsOf(Event("getgoldfromdiamond", {{"shopkey", key}})),
                  (Goods{{26, gold}, {27, 0}, {33, 5}}));
    }
    ExpectRefused("getgoldfromdiamond", {{"shopkey", 6}});
}

TEST_P(ProgressRulesTest, APartialClearPaysItsFloorsOnly) {
    const json reply = Clear(1, 0, 5);
    EXPECT_EQ(reply["SUCCESS"], "undefined");
    EXPECT_EQ(reply["GOLD"], 30 + 33 + 36 + 39 + 84);
    EXPECT_EQ(reply["mode"], 1);
    EXPECT_EQ(reply["stage"], 0);
    EXPECT_EQ(GoodsOf(reply)[26], 1000 + 222);
    EXPECT_EQ(State().items.size(), 5u);
}

TEST_P(ProgressRulesTest, StageClaimsAreBoundByTheReSimulation) {
    ExpectRefused("clearstage", {{"mode", 1}, {"stage", 0}, {"floor", 7}});
    EXPECT_EQ(Clear(1, 0, 6)["SUCCESS"], "undefined");
    ExpectRefused("clearstage", {{"mode", 1}, {"stage", 0}, {"floor", 10}});
    Set({.atk = 3}); // three upgrades win the stage
    EXPECT_TRUE(Clear(1, 0, 10)["SUCCESS"].is_array());
}

TEST_P(ProgressRulesTest, FirstClearsOpenTheNextStageAndRepeatsPayOneItem) {
    MakeStrong();
    json reply = Clear(1, 0, 10);
    ASSERT_EQ(reply["SUCCESS"].size(), 2u);
    for (const json& entry : reply["SUCCESS"]) {
        ExpectItemEntry(entry);
        EXPECT_TRUE(std::set<int>({21, 22, 28, 29}).contains(entry["itemkey"].get<int>())) << entry;
    }
    EXPECT_EQ(reply["GOLD"], 534);
    EXPECT_EQ(reply["stage"], 1);
    EXPECT_EQ(reply["mode"], 1);

    reply = Clear(1, 0, 10);
    EXPECT_EQ(reply["SUCCESS"].size(), 1u);
    EXPECT_EQ(reply["stage"], 1);
    EXPECT_EQ(State().items.size(), 5u + 3u);
}

TEST_P(ProgressRulesTest, EveryFifthStageOpensTheNextMode) {
    MakeStrong();
    Set({.stage = 4});
    json reply = Clear(1, 4, 10);
    EXPECT_EQ(reply["stage"], 5);
    EXPECT_EQ(reply["mode"], 2);

    reply = Clear(2, 5, 10); // Normal stage 1: twice the Easy gold, Normal's preview
    EXPECT_EQ(reply["GOLD"], 2 * 534);
    for (const json& entry : reply["SUCCESS"]) {
        EXPECT_TRUE(std::set<int>({23, 24, 30, 31}).contains(entry["itemkey"].get<int>())) << entry;
    }

    // The last stage: past it the mode count stays 3, and the client is told the last stage, which it
    // opens every stage by.
    Set({.stage = 14, .mode = 3});
    reply = Clear(3, 14, 10);
    EXPECT_EQ(reply["SUCCESS"].size(), 2u);
    EXPECT_EQ(reply["mode"], 3);
    EXPECT_EQ(reply["stage"], 14);
    EXPECT_EQ(State().record.stage, 15);
    EXPECT_EQ(Clear(3, 14, 10)["SUCCESS"].size(), 1u);
    EXPECT_EQ(Event("getItem")["stage"], 14);
}

TEST_P(ProgressRulesTest, StageClearsRefuseStagesNotOpenOrNotOfTheMode) {
    MakeStrong();
    const int refused[][3] = {
        {1, 1, 10}, // beyond the frontier
        {2, 5, 10}, // a mode not reached
        {1, 5, 10}, // a Normal stage sent as Easy
        {2, 0, 10}, // an Easy stage sent as Normal
        {1, 0, 11}, {0, 0, 0}, {1, 15, 0},
    };
    for (const auto& [mode, stage, floor] : refused) {
        SCOPED_TRACE(testing::Message() << mode << "/" << stage << "/" << floor);
        ExpectRefused("clearstage", {{"mode", mode}, {"stage", stage}, {"floor", floor}});
    }
}

TEST_P(ProgressRulesTest, StageRewardsStopAtTheInventoryLimit) {
    MakeStrong();
    for (int i = 0; i < 15; ++i)
        Give(30); // 19 pieces
    const json reply = Clear(1, 0, 10);
    EXPECT_EQ(reply["SUCCESS"].size(), 1u);
    EXPECT_EQ(reply["stage"], 1);
}

TEST_P(ProgressRulesTest, AnInfinityRunSpendsItsTicketAndRanksTheFloor) {
    ExpectRefused("clearinfinity", {{"floor", 8}}); // beyond where this hero falls
    json reply = Event("clearinfinity", {{"floor", 7}});
    EXPECT_EQ(reply["RANK"], json::parse(R"({"data": [{"rank": 0}]})"));
    EXPECT_EQ(GoodsOf(reply)[33], 4);
    PlayerState state = State();
    EXPECT_EQ(state.record.infinitystage, 7);
    EXPECT_EQ(state.best.floor, 7);

    // The next run starts on floor 7: stopped at once it ends there, and never below.
    ExpectRefused("clearinfinity", {{"floor", 6}});
    Event("clearinfinity", {{"floor", 7}});
    EXPECT_EQ(State().record.infinityticket, 3);

    Set({.infinityticket = 0});
    ExpectRefused("clearinfinity", {{"floor", 7}});
}

TEST_P(ProgressRulesTest, ARunEndingOnTheBestFloorAgainKeepsItsArrivalTime) {
    const std::int64_t first = _clock.nowMs;
    Event("clearinfinity", {{"floor", 7}});
    const AccountId early = _accountId;
    const std::string earlyToken = _token;

    _clock.nowMs += kMinuteMs;
    NewPlayer("second-device");
    EXPECT_EQ(Event("clearinfinity", {{"floor", 7}})["RANK"], json::parse(R"({"data": [{"rank": 1}]})"));

    // The first player ends a run on floor 7 again: still the first to have reached it.
    _clock.nowMs += kMinuteMs;
    _accountId = early;
    _token = earlyToken;
    EXPECT_EQ(Event("clearinfinity", {{"floor", 7}})["RANK"], json::parse(R"({"data": [{"rank": 0}]})"));
    EXPECT_EQ(State().best, (BestFloor{7, first}));
}

TEST_P(ProgressRulesTest, ABuffCountsForBattlesItMayHaveRunIn) {
    const std::int64_t start = _clock.nowMs;
    const json reply = Event("setbuff", {{"type", 0}});
    EXPECT_EQ(reply, json({{"SUCCESS", start + 30 * kMinuteMs}, {"ADSLEFT", 19}}));
    EXPECT_EQ(State().record.hptime, 0);
    EXPECT_EQ(Clear(1, 0, 10)["SUCCESS"].size(), 2u); // doubled attack

    // Long after the buff ran out, a battle ends; the one after it began without the buff.
    _clock.nowMs = start + 30 * kMinuteMs + 10 * kMinuteMs + 1000;
    Clear(1, 0, 0);
    ExpectRefused("clearstage", {{"mode", 1}, {"stage", 0}, {"floor", 10}});
    EXPECT_EQ(Event("setbuff", {{"type", 1}})["SUCCESS"], _clock.nowMs + 30 * kMinuteMs);
}

TEST_P(ProgressRulesTest, ABuffIsNeverShortenedEvenByANodeWhoseClockIsBehind) {
    const std::int64_t start = _clock.nowMs;
    const std::int64_t end = start + 30 * kMinuteMs;
    ASSERT_EQ(Event("setbuff", {{"type", 1}})["SUCCESS"], end);
    // The next request reaches a node ten minutes behind the first.
    _clock.nowMs = start - 10 * kMinuteMs;
    EXPECT_EQ(Event("setbuff", {{"type", 1}})["SUCCESS"], end);
    EXPECT_EQ(State().record.hptime, end);
    // A later one starts the time again.
    _clock.nowMs = start + 5 * kMinuteMs;
    EXPECT_EQ(Event("setbuff", {{"type", 1}})["SUCCESS"], end + 5 * kMinuteMs);
}

TEST_P(ProgressRulesTest, AdvertisementGoldFollowsTheStatLevels) {
    const std::pair<std::pair<std::int64_t, std::int64_t>, std::int64_t> cases[] = {
        {{0, 0}, 800}, {{2, 2}, 800}, {{3, 5}, 1000}, {{10, 2}, 2000}};
    for (const auto& [levels, gold] : cases) {
        SCOPED_TRACE(gold);
        Set({.gold = 0, .atk = levels.first, .hp = levels.second});
        EXPECT_EQ(GoodsOf(Event("rewardgold"))[26], gold);
    }
}

TEST_P(ProgressRulesTest, ATicketRewardLeavesTheTicketsOutOfItsGoods) {
    const json reply = Event("RewardTicket");
    EXPECT_EQ(GoodsOf(reply), (Goods{{26, 1000}, {27, 100}}));
    EXPECT_EQ(State().record.infinityticket, 15);
}

// The client's own ticket count: it takes one when a run starts, sets the count from every goods reply
// that carries it, and adds ten after a ticket reward.
TEST_P(ProgressRulesTest, TheClientsTicketCountStaysInStepWithOurs) {
    std::int64_t clientTickets = 5;
    auto apply = [&](const json& reply) {
        const Goods goods = GoodsOf(reply);
        if (goods.contains(33)) clientTickets = goods.at(33);
    };
    for (int run = 0; run < 3; ++run) {
        --clientTickets; // the infinity menu's start button
        apply(Event("clearinfinity", {{"floor", 7}}));
        EXPECT_EQ(clientTickets, State().record.infinityticket);
    }
    apply(Event("RewardTicket"));
    clientTickets += 10;
    EXPECT_EQ(clientTickets, State().record.infinityticket);
    --clientTickets;
    apply(Event("clearinfinity", {{"floor", 7}}));
    EXPECT_EQ(clientTickets, 11);
    EXPECT_EQ(State().record.infinityticket, 11);
}

TEST_P(ProgressRulesTest, AdvertisementRewardsAreLimitedPerDay) {
    ServerConfig config = TestConfig();
    config.economy.adsPerDay = 3;
    Restart(config);
    _clock.nowMs = 19700 * kDayMs + kDayMs - 1000; // a second before midnight UTC
    NewPlayer("ads-device");
    Event("rewardgold");
    Event("setbuff", {{"type", 0}});
    Event("RewardTicket");
    ExpectRefused("rewardgold", {});
    ExpectRefused("setbuff", {{"type", 1}});
    _clock.nowMs += 1000;
    Event("rewardgold");
}

TEST_P(ProgressRulesTest, ABonusItemPaysOncePerBattle) {
    EXPECT_EQ(GoodsOf(Event("setbonusitem", {{"type", 1}})), (Goods{{26, 1200}, {27, 100}, {33, 5}}));
    ExpectRefused("setbonusitem", {{"type", 1}}); // a second tap in the same battle
    Clear(1, 0, 6);                               // the fewest floors this hero can clear of stage 0
    EXPECT_EQ(GoodsOf(Event("setbonusitem", {{"type", 2}}))[27], 105);
    ExpectRefused("setbonusitem", {{"type", 3}});
    // A tower run shows no bonus item, so it does not end a stage battle's bonus.
    Event("clearinfinity", {{"floor", 1}});
    ExpectRefused("setbonusitem", {{"type", 3}});
    Clear(1, 0, 6);
    EXPECT_EQ(GoodsOf(Event("setbonusitem", {{"type", 3}}))[33], 4 + 1);
    ExpectRefused("setbonusitem", {{"type", 0}});
}

INSTANTIATE_TEST_SUITE_P(Stores, ProgressRulesTest, testing::Values(EStoreKind::Sqlite, EStoreKind::Postgres),
                         StoreKindName);

} // namespace
} // namespace GameServer::Test
