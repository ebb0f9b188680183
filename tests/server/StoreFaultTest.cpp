// Writes that fail halfway, on both stores, through the stores' fault hook: a failed job leaves none of
// its rows and its reply is an error, the other jobs of its SQLite batch still commit, a full disk and a
// PostgreSQL connection cut mid-write lose nothing acknowledged and keep nothing half-written; an operator's
// suspension that fails halfway leaves neither half. The hook's view of each statement also shows which
// players a PostgreSQL node keeps.
#include "TestSupport.h"
#include "server/ServiceError.h"
#include "server/store/PostgresStore.h"
#include "server/store/SqliteStore.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <pqxx/pqxx>
#include <sqlite3.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace GameServer::Test {
namespace {

using nlohmann::json;

#if defined(FB_STORE_FAULTS)

bool IsWrite(std::string_view sql) {
    // PostgreSQL shows its prepared statements by name.
    for (std::string_view verb : {"UPDATE", "INSERT", "DELETE", "write_player", "probe_write"}) {
        if (sql.starts_with(verb)) return true;
    }
    return false;
}

// The hook lives on the concrete stores only, so nothing else in the server can reach it.
void SetFaultHook(IStore& store, StoreFaultHook hook) {
    if (auto* sqlite = dynamic_cast<SqliteStore*>(&store)) {
        sqlite->SetFaultHook(std::move(hook));
    } else if (auto* postgres = dynamic_cast<PostgresStore*>(&store)) {
        postgres->SetFaultHook(std::move(hook));
    } else {
        FAIL() << "a store without a fault hook: " << store.Kind();
    }
}

// A liveness bound for waits on other threads, never a timing assertion.
constexpr auto kPatience = std::chrono::seconds(60);

template <typename Pred> bool WaitFor(Pred pred) {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::yield();
    }
    return true;
}

// True when the thread sleeps (state S in /proc): a caller waiting for its batch.
bool Asleep(pid_t thread) {
    if (thread == 0) return false;
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const std::size_t name = line.rfind(')');
    return name != std::string::npos && name + 2 < line.size() && line[name + 2] == 'S';
}

// One event's outcome: its reply, or the error it was answered with.
struct Outcome {
    std::optional<json> reply;
    std::optional<EServiceError> error;
};

class StoreFaultTest : public ServiceFixture {
protected:
    struct Player {
        AccountId id = 0;
        std::string token;
    };

    Player NewPlayer(const std::string& device) {
        const AuthReply auth = _service->DeviceAuth({device, "KR"});
        return {auth.accountId, auth.token};
    }
    // What a player sees and what the audit holds, to compare before and after.
    struct Stored {
        json state;
        std::size_t ledgerRows = 0;
        bool operator==(const Stored&) const = default;
        friend void PrintTo(const Stored& s, std::ostream* os) {
            *os << s.state.dump() << " with " << s.ledgerRows << " ledger rows";
        }
    };
    Stored Load(IStore& store, const Player& p) const {
        return {ItemsAndGoods(store, p.id), store.LoadLedger(p.id).size()};
    }
    static json ItemsAndGoods(IStore& store, AccountId id) {
        json out;
        store.RunPlayerTransaction(id, "look", 0, true, [&](PlayerState& s) {
            out["gold"] = s.record.gold;
            out["next"] = s.record.nextInvenId;
            for (const auto& [invenId, item] : s.items)
                out["items"].push_back(invenId);
        });
        return out;
    }

    Outcome Grant(const Player& p, int items) {
        Outcome outcome;
        try {
            outcome.reply = _service->Event(p.token, {"testgrant", {{"items", items}}});
        } catch (const ServiceError& e) {
            outcome.error = e.Kind();
        }
        return outcome;
    }

    // Runs one grant per player, each on its own thread. On SQLite a gate job holds the writer until all
    // of them are queued behind it, so they run as one batch.
    std::vector<Outcome> GrantTogether(const std::vector<std::pair<Player, int>>& grants) {
        std::vector<Outcome> outcomes(grants.size());
        std::vector<std::thread> threads;
        auto* sqlite = dynamic_cast<SqliteStore*>(&_service->Store());
        std::thread gate;
        if (sqlite) {
            const Player gatePlayer = NewPlayer("gate");
            _gateOpen = false;
            _gateWaiting = false;
            _gatePlayer = gatePlayer.id;
            gate = std::thread([this, gatePlayer] {
                try {
                    _service->Store().RunPlayerTransaction(gatePlayer.id, "gate", 0, false,
                                                           [](PlayerState& s) { s.record.gold += 1; });
                } catch (const ServiceError&) {
                    // Only a device to hold the writer; a full disk may refuse its own write too.
                }
            });
            EXPECT_TRUE(WaitFor([&] { return _gateWaiting.load(); }));
        }
        for (std::size_t i = 0; i < grants.size(); ++i) {
            threads.emplace_back([&, i] { outcomes[i] = Grant(grants[i].first, grants[i].second); });
        }
        if (sqlite) {
            EXPECT_TRUE(WaitFor([&] { return sqlite->QueuedWrites() >= grants.size(); }));
            _gateOpen = true;
            gate.join();
        }
        for (auto& t : threads)
            t.join();
        return outcomes;
    }

    // The gate's part of a fault hook: call it first; true when the statement was the gate's.
    bool HoldGate(const StoreStatement& s) {
        if (s.account != _gatePlayer || s.job != "gate") return false;
        if (s.number == 1) {
            _gateWaiting = true;
            EXPECT_TRUE(WaitFor([&] { return _gateOpen.load(); }));
        }
        return true;
    }

    std::atomic<bool> _gateOpen{false};
    std::atomic<bool> _gateWaiting{false};
    std::atomic<AccountId> _gatePlayer{0};
};

TEST_P(StoreFaultTest, AJobFailingAfterItsFirstWriteLeavesNoneOfItsRows) {
    // SQLite writes a job statement by statement: fail the one after its first write, or its very first
    // (a read, before it changed anything). PostgreSQL writes a player in one statement: fail that one.
    const bool oneStatement = GetParam() == EStoreKind::Postgres;
    struct Case {
        const char* name;
        bool beforeWriting;
    };
    for (const Case& test :
         {Case{.name = "late", .beforeWriting = false}, Case{.name = "early", .beforeWriting = true}}) {
        SCOPED_TRACE(test.name);
        const std::string prefix = test.name;
        const Player a = NewPlayer(prefix + "a"), b = NewPlayer(prefix + "b"), c = NewPlayer(prefix + "c");
        const Stored aBefore = Load(_service->Store(), a), bBefore = Load(_service->Store(), b),
                     cBefore = Load(_service->Store(), c);
        std::atomic<bool> failed{false};
        std::atomic<bool> bWrote{false};
        std::mutex batchesMutex;
        std::map<AccountId, std::int64_t> batchOf;
        SetFaultHook(_service->Store(), [&](const StoreStatement& s) {
            if (HoldGate(s)) return EStoreFault::None;
            {
                std::lock_guard lock(batchesMutex);
                batchOf.emplace(s.account, s.batch); // the first: a job failing late has the others run again
            }
            if (s.account != b.id || s.job != "testgrant") return EStoreFault::None;
            if ((test.beforeWriting && s.number == 1) || bWrote || (oneStatement && IsWrite(s.sql))) {
                failed = true;
                return EStoreFault::Fail;
            }
            if (IsWrite(s.sql)) bWrote = true;
            return EStoreFault::None;
        });
        const auto outcomes = GrantTogether({{a, 2}, {b, 2}, {c, 2}});
        SetFaultHook(_service->Store(), {});

        ASSERT_TRUE(failed);
        ASSERT_TRUE(outcomes[1].error) << "a failed write must be answered with an error";
        EXPECT_EQ(Load(_service->Store(), b), bBefore) << "the failed job's rows stayed";
        for (const auto& [player, before, outcome] :
             {std::tuple{a, aBefore, outcomes[0]}, std::tuple{c, cBefore, outcomes[2]}}) {
            ASSERT_TRUE(outcome.reply) << "a job beside the failed one was refused";
            const Stored after = Load(_service->Store(), player);
            EXPECT_EQ(after.state["gold"], before.state["gold"].get<std::int64_t>() + 100);
            EXPECT_EQ(after.state["items"].size(), before.state["items"].size() + 2);
            EXPECT_EQ(after.ledgerRows, before.ledgerRows + 1);
        }
        if (!oneStatement) {
            // Taken as one batch. A job failing before it wrote is only left out; one failing later has
            // the batch run again without it, where a job queued behind it first runs.
            for (const Player& other : {a, c}) {
                if (test.beforeWriting) {
                    EXPECT_EQ(batchOf[other.id], batchOf[b.id]) << "the jobs did not commit in one batch";
                } else {
                    EXPECT_TRUE(batchOf[other.id] == batchOf[b.id] || batchOf[other.id] == batchOf[b.id] + 1)
                        << "the jobs did not share a batch";
                }
            }
        }
        // The failed player's next event goes through.
        EXPECT_TRUE(Grant(b, 1).reply);
    }
}

TEST_P(StoreFaultTest, ASuspensionFailingAtItsLastStatementChangesNothing) {
    const Player p = NewPlayer("suspended");
    IStore& store = _service->Store();
    // Suspending writes the suspension, then revokes the tokens: fail the revocation.
    std::atomic<bool> failed{false};
    SetFaultHook(store, [&](const StoreStatement& s) {
        // SQLite shows the statement, PostgreSQL its prepared name.
        if (!s.sql.starts_with("DELETE FROM tokens") && s.sql != "revoke_tokens") return EStoreFault::None;
        failed = true;
        return EStoreFault::Fail;
    });
    EXPECT_THROW(store.SetSuspended(p.id, true, "cheating", 1000), ServiceError);
    SetFaultHook(store, {});

    ASSERT_TRUE(failed);
    EXPECT_FALSE(store.IsSuspended(p.id)) << "the suspension stayed without its revocation";
    EXPECT_TRUE(Grant(p, 0).reply) << "the player's token was revoked by a failed suspension";
    EXPECT_TRUE(store.SetSuspended(p.id, true, "cheating", 1000));
    EXPECT_TRUE(store.IsSuspended(p.id));
}

// Reads still answered while every write fails (a full disk, a database refusing writes): the health
// check says so within a few seconds, and says ok again once writes go through.
TEST_P(StoreFaultTest, HealthSeesWritesFailingWhileReadsWork) {
    ASSERT_TRUE(_service->Health().ok);
    SetFaultHook(_service->Store(), [](const StoreStatement& s) {
        return IsWrite(s.sql) ? EStoreFault::Fail : EStoreFault::None;
    });
    HealthReport report;
    EXPECT_TRUE(WaitFor([&] { return !(report = _service->Health()).ok; }));
    EXPECT_EQ(report.problem, "store refuses writes");
    EXPECT_NO_THROW(_service->Store().Ping());
    SetFaultHook(_service->Store(), {});
    EXPECT_TRUE(WaitFor([&] { return _service->Health().ok; }));
}

// Faults only one of the stores can have.
class SqliteFaultTest : public StoreFaultTest {};
class PostgresFaultTest : public StoreFaultTest {};

TEST_P(SqliteFaultTest, ADiskFillingUpKeepsWhatWasAcknowledgedAndNothingHalfWritten) {
    const Player a = NewPlayer("a"), b = NewPlayer("b"), c = NewPlayer("c");
    ASSERT_TRUE(Grant(a, 3).reply); // acknowledged before the disk filled
    const Stored aBefore = Load(_service->Store(), a), bBefore = Load(_service->Store(), b),
                 cBefore = Load(_service->Store(), c);
    // The database may not grow past the pages it has: what needs a new page fails with SQLITE_FULL.
    std::atomic<bool> limited{false};
    SetFaultHook(_service->Store(), [&](const StoreStatement& s) {
        if (s.job == "gate" && s.number == 1 && !limited.exchange(true)) {
            sqlite3_stmt* count = nullptr;
            sqlite3_prepare_v2(s.sqlite, "PRAGMA page_count", -1, &count, nullptr);
            EXPECT_EQ(sqlite3_step(count), SQLITE_ROW);
            const std::string limit =
                "PRAGMA max_page_count = " + std::to_string(sqlite3_column_int64(count, 0) + 2);
            sqlite3_finalize(count);
            EXPECT_EQ(sqlite3_exec(s.sqlite, limit.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        }
        HoldGate(s);
        return EStoreFault::None;
    });
    const auto outcomes = GrantTogether({{a, 1}, {b, 1000}, {c, 1}});
    ASSERT_TRUE(limited);
    EXPECT_TRUE(outcomes[1].error) << "1000 new rows cannot fit in a database that may not grow";
    EXPECT_EQ(outcomes[1].error.value_or(EServiceError::Internal), EServiceError::Unavailable);
    EXPECT_TRUE(outcomes[0].reply && outcomes[2].reply) << "the small jobs beside it were refused too";

    // Space again, then a restart: what was answered is there, whole; what was refused left nothing.
    SetFaultHook(_service->Store(), [](const StoreStatement& s) {
        if (s.number == 1)
            sqlite3_exec(s.sqlite, "PRAGMA max_page_count = 1073741823", nullptr, nullptr, nullptr);
        return EStoreFault::None;
    });
    EXPECT_TRUE(Grant(c, 0).reply) << "the store did not recover once there was space";
    SetFaultHook(_service->Store(), {});
    _service.reset();
    _service = StartService();
    IStore& store = _service->Store();
    const std::vector<std::tuple<Player, Stored, Outcome, int>> jobs{
        {a, aBefore, outcomes[0], 1}, {b, bBefore, outcomes[1], 1000}, {c, cBefore, outcomes[2], 1}};
    for (const auto& [player, before, outcome, items] : jobs) {
        Stored after = Load(store, player);
        if (player.id == c.id) { // the grant of 0 items after the space came back
            after.state["gold"] = after.state["gold"].get<std::int64_t>() - 100;
            after.ledgerRows -= 1;
        }
        if (outcome.error) {
            EXPECT_EQ(after, before) << "player " << player.id << ": a refused write left rows";
        } else {
            EXPECT_EQ(after.state["gold"], before.state["gold"].get<std::int64_t>() + 100);
            EXPECT_EQ(after.state["items"].size(), before.state["items"].size() + items);
            EXPECT_EQ(after.ledgerRows, before.ledgerRows + 1) << "player " << player.id;
        }
    }
}

// The writer takes at most 256 jobs at once; whoever queued behind them is answered with its own batch,
// not with the one before it.
TEST_P(SqliteFaultTest, ACallerQueuedBehindAFullBatchReturnsOnlyWithItsOwn) {
    constexpr int kCallers = 300;
    std::vector<Player> players;
    for (int i = 0; i < kCallers; ++i)
        players.push_back(NewPlayer("bump" + std::to_string(i)));
    std::mutex mutex;
    std::map<std::int64_t, int> jobsByBatch;
    std::atomic<bool> secondHeld{false}, secondGo{false};
    SetFaultHook(_service->Store(), [&](const StoreStatement& s) {
        if (HoldGate(s) || s.job != "bump" || s.number != 1) return EStoreFault::None;
        bool holdThis = false;
        {
            std::lock_guard lock(mutex);
            holdThis = ++jobsByBatch[s.batch] == 1 && jobsByBatch.size() == 2;
        }
        if (holdThis) {
            secondHeld = true;
            EXPECT_TRUE(WaitFor([&] { return secondGo.load(); }));
        }
        return EStoreFault::None;
    });

    auto* sqlite = dynamic_cast<SqliteStore*>(&_service->Store());
    ASSERT_NE(sqlite, nullptr);
    const Player gatePlayer = NewPlayer("gate");
    _gatePlayer = gatePlayer.id;
    std::thread gate([&] {
        sqlite->RunPlayerTransaction(gatePlayer.id, "gate", 0, false,
                                     [](PlayerState& s) { s.record.gold += 1; });
    });
    ASSERT_TRUE(WaitFor([&] { return _gateWaiting.load(); }));
    std::atomic<int> returned{0};
    std::vector<std::thread> callers;
    // Each caller's thread, and the gold it found stored as it returned: its own write must be in.
    std::vector<std::atomic<pid_t>> threadIds(players.size());
    std::vector<std::atomic<bool>> back(players.size());
    std::vector<std::int64_t> goldAtReturn(players.size(), -1);
    for (std::size_t i = 0; i < players.size(); ++i) {
        callers.emplace_back([&, i, id = players[i].id] {
            threadIds[i] = static_cast<pid_t>(::gettid());
            sqlite->RunPlayerTransaction(id, "bump", 0, false, [](PlayerState& s) { s.record.gold += 1; });
            back[i] = true;
            ++returned;
            goldAtReturn[i] = ItemsAndGoods(*sqlite, id)["gold"].get<std::int64_t>();
        });
        // One at a time, so the first 256 queued are the first batch.
        ASSERT_TRUE(WaitFor([&] { return sqlite->QueuedWrites() == callers.size(); }));
    }
    _gateOpen = true;
    gate.join();
    ASSERT_TRUE(WaitFor([&] { return secondHeld.load(); }));
    ASSERT_TRUE(WaitFor([&] { return returned.load() >= 256; }));
    // Every caller still out asleep again after the first batch's wake-up: one woken by mistake would be
    // running, or would have returned, instead.
    ASSERT_TRUE(WaitFor([&] {
        if (returned.load() > 256) return true;
        for (std::size_t i = 0; i < callers.size(); ++i) {
            if (!back[i].load() && !Asleep(threadIds[i].load())) return false;
        }
        return true;
    }));
    EXPECT_EQ(returned.load(), 256) << "callers of the held batch returned before it was written";
    secondGo = true;
    for (std::thread& t : callers)
        t.join();
    SetFaultHook(_service->Store(), {});

    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(jobsByBatch.size(), 2u);
        EXPECT_EQ(jobsByBatch.begin()->second, 256);
        EXPECT_EQ(jobsByBatch.rbegin()->second, kCallers - 256);
    }
    const std::int64_t startGold =
        ItemsAndGoods(_service->Store(), gatePlayer.id)["gold"].get<std::int64_t>() - 1;
    for (std::size_t i = 0; i < players.size(); ++i) {
        EXPECT_EQ(ItemsAndGoods(_service->Store(), players[i].id)["gold"], startGold + 1)
            << "player " << players[i].id;
        EXPECT_EQ(goldAtReturn[i], startGold + 1)
            << "player " << players[i].id << " returned before its write";
    }
}

TEST_P(PostgresFaultTest, AConnectionCutMidWriteLosesNothingAcknowledged) {
    const Player a = NewPlayer("a");
    ASSERT_TRUE(Grant(a, 2).reply); // acknowledged before the cut
    const Stored before = Load(_service->Store(), a);

    // At the write, a second connection holds the player's row, so the write waits inside the server;
    // then the writing connection's server process is terminated.
    std::thread killer;
    std::atomic<bool> cut{false};
    SetFaultHook(_service->Store(), [&](const StoreStatement& s) {
        if (s.account != a.id || s.job != "testgrant" || !s.sql.starts_with("write_player") ||
            cut.exchange(true))
            return EStoreFault::None;
        auto locker = std::make_shared<pqxx::connection>(_database->Address());
        auto hold = std::make_shared<pqxx::work>(*locker);
        hold->exec("SELECT 1 FROM players WHERE account_id = " + std::to_string(a.id) + " FOR UPDATE");
        killer = std::thread([locker, hold, pid = s.backendPid, address = _database->Address()] {
            pqxx::connection admin(address);
            const std::string waiting =
                "SELECT count(*) FROM pg_stat_activity WHERE pid = " + std::to_string(pid) +
                " AND wait_event_type = 'Lock'";
            EXPECT_TRUE(WaitFor([&] {
                pqxx::nontransaction tx(admin);
                return tx.exec(waiting)[0][0].as<int>() == 1;
            }));
            pqxx::nontransaction tx(admin);
            tx.exec("SELECT pg_terminate_backend(" + std::to_string(pid) + ")");
            hold->abort();
        });
        return EStoreFault::None;
    });
    const Outcome outcome = Grant(a, 5);
    if (killer.joinable()) killer.join();
    SetFaultHook(_service->Store(), {});

    ASSERT_TRUE(cut);
    ASSERT_TRUE(outcome.error) << "a write whose connection was cut was answered as done";
    EXPECT_EQ(*outcome.error, EServiceError::Unavailable);
    EXPECT_EQ(Load(_service->Store(), a), before) << "the cut write left rows";
    // The broken connection is not used again: the next event goes through, on this node and another.
    ASSERT_TRUE(Grant(a, 1).reply);
    auto other = StartService();
    const Stored after = Load(other->Store(), a);
    EXPECT_EQ(after.state["items"].size(), before.state["items"].size() + 1);
    EXPECT_EQ(after.ledgerRows, before.ledgerRows + 1);
}

// Through the hook's view of each statement: the players in play keep their state on the node while one-off
// players come and go through a small cache, so their writes are one statement and their reads one look
// at the version; a player pushed out is read afresh.
TEST_P(PostgresFaultTest, PlayersInPlayStayKeptWhileOthersComeAndGo) {
    PostgresOptions options;
    options.connection = _database->Address();
    options.poolSize = 1;
    options.cachedPlayers = 4;
    PostgresStore store(options);
    const Player inPlay[] = {NewPlayer("a"), NewPlayer("b"), NewPlayer("c")};
    std::vector<Player> passing;
    for (int i = 0; i < 8; ++i)
        passing.push_back(NewPlayer("passing-" + std::to_string(i)));

    std::mutex mutex;
    std::map<AccountId, std::vector<std::string>> seen;
    store.SetFaultHook([&](const StoreStatement& s) {
        const std::lock_guard lock(mutex);
        seen[s.account].emplace_back(s.sql);
        return EStoreFault::None;
    });
    const auto statements = [&](const Player& p, bool readOnly) {
        {
            const std::lock_guard lock(mutex);
            seen[p.id].clear();
        }
        store.RunPlayerTransaction(p.id, "touch", 0, readOnly, [readOnly](PlayerState& s) {
            if (!readOnly) s.record.lastBattleEndMs += 1; // the row alone: one statement
        });
        const std::lock_guard lock(mutex);
        return seen[p.id];
    };
    using Statements = std::vector<std::string>;
    for (const Player& p : inPlay)
        EXPECT_EQ(statements(p, false), (Statements{"load_player", "write_player_0"}));
    for (std::size_t round = 0; round < passing.size(); ++round) {
        for (const Player& p : inPlay) {
            EXPECT_EQ(statements(p, round % 2 == 1),
                      round % 2 == 1 ? Statements{"player_version"} : Statements{"write_player_0"})
                << "round " << round << ", player " << p.id;
        }
        EXPECT_EQ(statements(passing[round], true), (Statements{"load_player"}));
    }
    // The first passing player was pushed out long ago; the last one is still kept.
    EXPECT_EQ(statements(passing.front(), false), (Statements{"load_player", "write_player_0"}));
    EXPECT_EQ(statements(passing.back(), false), (Statements{"write_player_0"}));
    store.SetFaultHook({});

    // The kept states were all written through: another node reads the same.
    const auto lastBattleEnd = [](IStore& on, AccountId id) {
        std::int64_t value = 0;
        on.RunPlayerTransaction(id, "look", 0, true,
                                [&](PlayerState& s) { value = s.record.lastBattleEndMs; });
        return value;
    };
    for (const Player& p : inPlay)
        EXPECT_EQ(lastBattleEnd(_service->Store(), p.id), 5); // the first write and four rounds
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreFaultTest, testing::Values(EStoreKind::Sqlite, EStoreKind::Postgres),
                         StoreKindName);
INSTANTIATE_TEST_SUITE_P(Stores, SqliteFaultTest, testing::Values(EStoreKind::Sqlite), StoreKindName);
INSTANTIATE_TEST_SUITE_P(Stores, PostgresFaultTest, testing::Values(EStoreKind::Postgres), StoreKindName);

#else

TEST(StoreFaultTest, NeedsTheFaultHook) {
    GTEST_SKIP() << "the stores' fault hook is compiled out of release builds";
}

#endif

} // namespace
} // namespace GameServer::Test
