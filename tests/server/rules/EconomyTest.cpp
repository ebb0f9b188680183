// The economy as a whole: spends fired in parallel never overspend, the ledger explains every balance
// (no goods from nothing), and a configuration that does not fit the tables is refused at start.
#include "ReplyChecks.h"
#include "RulesFixture.h"
#include "server/Config.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace GameServer::Test {
namespace {

using nlohmann::json;

// Upgrades and draws race through two services that share the database and the clock, so a spend
// is held back by what the store enforces and not by a lock inside one service.
class EconomyTest : public RulesFixture {
protected:
    // Fires `key` `perThread` times from each of eight threads, half of them through a second service
    // on the same database; answers how many were granted.
    int FireInParallel(const std::string& key, const Attributes& attrs, int perThread) {
        ServiceHooks hooks;
        hooks.clock = _clock.Function();
        // Opens a store of its own on the same data, as a second node would. It is declared before
        // the threads and outlives them, since they are joined before the return.
        Service second(TestConfig(), _database->Open(), std::move(hooks));
        std::atomic<int> granted{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            // Even threads use the fixture's service and odd ones the second, four each.
            Service& node = t % 2 == 0 ? *_service : second;
            // Capturing by reference holds because the threads are joined in this function; `node`
            // refers to the service itself, not to a loop variable that is gone by then.
            threads.emplace_back([&] {
                for (int i = 0; i < perThread; ++i) {
                    try {
                        node.Event(_token, {key, attrs});
                        ++granted;
                    } catch (const ServiceError& e) {
                        // Running out of money is the one failure expected here. Another error
                        // code fails the test, but the thread carries on with its remaining tries.
                        EXPECT_EQ(e.Code(), "refused") << e.what();
                    }
                }
            });
        }
        // The count is final, and the second service free to go, only after the last thread has
        // ended.
        for (auto& thread : threads)
            thread.join();
        return granted.load();
    }
};

TEST_P(EconomyTest, ParallelUpgradesAndDrawsNeverOverspend) {
    // 45,000 gold pays levels 0 to 9 (0 + 1,000 + ... + 9,000) and not level 10's 10,000.
    Set({.gold = 45000, .diamond = 400});
    // Eight threads of five tries make 40 requests, of which ten can be paid and 30 must be
    // refused.
    EXPECT_EQ(FireInParallel("statupgrade", {{"stat", 0}}, 5), 10);
    PlayerState state = State();
    EXPECT_EQ(state.record.atk, 10);
    EXPECT_EQ(state.record.gold, 0);

    // 400 diamonds pay five draws of 80.
    EXPECT_EQ(FireInParallel("gachaitem", {}, 2), 5);
    // Read again, as the earlier copy does not follow the database.
    state = State();
    EXPECT_EQ(state.record.diamond, 0);
    // The five items of a new account and the five drawn.
    EXPECT_EQ(state.items.size(), 5u + 5u);
}

// Which way each event may move each currency; "teststate" is the tests' own setter.
bool MayMove(const std::string& eventKey, std::int32_t itemKey, std::int64_t delta) {
    struct Allowed {
        const char* eventKey;
        std::int32_t itemKey;
        int sign;
    };
    // Currency 26 is gold, 27 diamonds and 33 infinity tickets. An event that moves a currency
    // both ways, or several currencies, has a row for each, and a pair without a row is a failure.
    static const Allowed allowed[] = {
        {"account_created", 26, 1},    {"account_created", 27, 1},     {"account_created", 33, 1},
        {"clearstage", 26, 1},         {"rewardgold", 26, 1},          {"setbonusitem", 26, 1},
        {"setbonusitem", 27, 1},       {"setbonusitem", 33, 1},        {"RewardTicket", 33, 1},
        {"getgoldfromdiamond", 26, 1}, {"getgoldfromdiamond", 27, -1}, {"statupgrade", 26, -1},
        {"itemcombine", 26, -1},       {"gachaitem", 27, -1},          {"clearinfinity", 33, -1},
        {"teststate", 26, 1},          {"teststate", 26, -1},          {"teststate", 27, 1},
        {"teststate", 27, -1},
    };
    for (const Allowed& a : allowed) {
        // Only the direction is compared, not the amount. A delta of 0 counts as a loss, so it
        // passes only where the event may spend.
        if (eventKey == a.eventKey && itemKey == a.itemKey && (delta > 0 ? 1 : -1) == a.sign) return true;
    }
    return false;
}

TEST_P(EconomyTest, TheLedgerExplainsEveryBalance) {
    // A new hero falls before floor 10, so it is strengthened first for the full clear.
    Set({.atk = 40, .hp = 40});
    Event("clearstage", {{"mode", 1}, {"stage", 0}, {"floor", 10}});
    // Enough for all that follows. Gold: 60,000 less 40,000 for level 40 and 500 for the combine.
    // Diamonds: 300 less 80 for the draw and 100 for the shop, plus 5 from the bonus item, make
    // 125.
    Set({.gold = 60000, .diamond = 300});
    Event("statupgrade", {{"stat", 1}});
    Event("itemcombine", {{"invenkey1", 4}, {"invenkey2", 5}});
    Event("gachaitem");
    Event("getgoldfromdiamond", {{"shopkey", 2}});
    Event("setbonusitem", {{"type", 2}});
    Event("rewardgold");
    Event("RewardTicket");
    Event("setbuff", {{"type", 0}});
    Event("clearinfinity", {{"floor", 3}});
    EXPECT_THROW(Event("getgoldfromdiamond", {{"shopkey", 5}}), ServiceError); // 125 diamonds left

    const PlayerRecord r = State().record;
    std::map<std::int32_t, std::int64_t> sums, last;
    for (const LedgerEntry& entry : _service->Store().LoadLedger(_accountId)) {
        EXPECT_TRUE(MayMove(entry.eventKey, entry.itemKey, entry.delta))
            << entry.eventKey << " moved " << entry.itemKey << " by " << entry.delta;
        // Summing from zero works because the starting goods are ledger entries too. Each entry
        // must carry the balance right after it, so the entries have to come oldest first.
        sums[entry.itemKey] += entry.delta;
        EXPECT_EQ(entry.balance, sums[entry.itemKey]) << entry.eventKey;
    }
    // A balance changed without a ledger entry would show up here.
    EXPECT_EQ(sums[26], r.gold);
    EXPECT_EQ(sums[27], r.diamond);
    EXPECT_EQ(sums[33], r.infinityticket);
}

TEST(EconomyConfigTest, AConfigurationThatDoesNotFitTheTablesIsRefused) {
    // Each change spoils one thing in an otherwise good configuration. The last two sit just past
    // the limit: a price of -1, and 499 gold where the first combine costs 500.
    const std::pair<const char*, std::function<void(EconomyConfig&)>> misfits[] = {
        {"no draw weight",
         [](EconomyConfig& e) {
             e.drawWeights = {0, 0, 0, 0, 0};
         }},
        {"a stage reward that is no equipment",
         [](EconomyConfig& e) {
             e.stageRewards[0] = {21, 26};
         }},
        {"a mode without rewards", [](EconomyConfig& e) { e.stageRewards[2].clear(); }},
        {"a negative price", [](EconomyConfig& e) { e.combineGold = -1; }},
        {"starting gold short of the first combine", [](EconomyConfig& e) { e.startGold = 499; }},
    };
    // SQLite alone, so this runs without a PostgreSQL server.
    TestDatabase database(EStoreKind::Sqlite);
    for (const auto& [what, change] : misfits) {
        SCOPED_TRACE(what);
        // Taken afresh for each case, or an earlier misfit would still be there and hide a later
        // one that is accepted.
        ServerConfig config = TestConfig();
        change(config.economy);
        EXPECT_THROW(Service(config, database.Open()), ConfigError);
    }
}

// Runs each test once per store kind; the PostgreSQL runs skip themselves when no server is
// configured.
INSTANTIATE_TEST_SUITE_P(Stores, EconomyTest, testing::Values(EStoreKind::Sqlite, EStoreKind::Postgres),
                         StoreKindName);

} // namespace
} // namespace GameServer::Test
