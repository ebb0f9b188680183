// PostgreSQL group commit under faults: a batch whose job fails midway, whose job loses to another node,
// whose commit is refused or whose connection is cut at the commit. Every job gets an honest answer:
// acknowledged writes are there once, refused ones not at all, unknown ones at most once. And two nodes
// with batches of both in flight over the same players lose no write and apply none twice.
#include "TestSupport.h"
#include "server/ServiceError.h"
#include "server/store/PostgresStore.h"

#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <pqxx/pqxx>
#include <random>
#include <thread>
#include <vector>

namespace GameServer::Test {
namespace {

#if defined(FB_STORE_FAULTS)

constexpr auto kPatience = std::chrono::seconds(60);

template <typename Pred> bool WaitFor(Pred pred) {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::int64_t Gold(IStore& store, AccountId id) {
    std::int64_t gold = 0;
    store.RunPlayerTransaction(id, "look", 0, true, [&](PlayerState& s) { gold = s.record.gold; });
    return gold;
}

class PostgresBatchTest : public ServiceFixture {
protected:
    PostgresOptions Options() const {
        PostgresOptions options;
        options.connection = _database->Address();
        options.poolSize = 4;
        return options;
    }
    AccountId NewPlayer(const std::string& device) { return _service->DeviceAuth({device, "KR"}).accountId; }
    void RaceTwoNodes(int playerCount);
};

enum class EFault { JobFails, LosesToAnotherNode, CommitRefused, CutAtCommit };

struct BatchCase {
    const char* name;
    EFault fault;
};

TEST_P(PostgresBatchTest, EveryJobOfAFailingBatchGetsAnHonestAnswer) {
    const BatchCase cases[] = {
        {.name = "a job fails midway", .fault = EFault::JobFails},
        {.name = "a job loses to another node", .fault = EFault::LosesToAnotherNode},
        {.name = "the commit is refused", .fault = EFault::CommitRefused},
        {.name = "the connection is cut at the commit", .fault = EFault::CutAtCommit},
    };
    constexpr int kJobs = 6;
    int round = 0;
    for (const BatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        // One batch at a time: a gate write holds it until the jobs are queued, so they form one batch.
        PostgresOptions options = Options();
        options.batchesInFlight = 1;
        PostgresStore store(options);
        auto other = _database->Open(); // another node
        const AccountId gate = NewPlayer("gate-" + std::to_string(round));
        std::vector<AccountId> players;
        for (int i = 0; i < kJobs; ++i)
            players.push_back(NewPlayer("p-" + std::to_string(round) + "-" + std::to_string(i)));
        std::vector<std::int64_t> before;
        for (AccountId id : players)
            before.push_back(Gold(store, id));
        const AccountId victim = players[3];

        std::atomic<bool> gateWaiting{false}, faulted{false}, sawCommit{false};
        store.SetFaultHook([&](const StoreStatement& s) {
            if (s.job == "gate" && s.sql.starts_with("write_player")) {
                gateWaiting = true;
                EXPECT_TRUE(WaitFor([&] { return store.QueuedWrites() >= kJobs; }));
                return EStoreFault::None;
            }
            if (s.sql == "commit") sawCommit = true;
            if (faulted) return EStoreFault::None;
            switch (c.fault) {
            case EFault::JobFails:
                if (s.account == victim && s.sql.starts_with("write_player")) {
                    faulted = true;
                    return EStoreFault::Fail;
                }
                break;
            case EFault::LosesToAnotherNode:
                if (s.account == victim && s.sql.starts_with("write_player")) {
                    faulted = true;
                    other->RunPlayerTransaction(victim, "elsewhere", 0, false,
                                                [](PlayerState& p) { p.record.gold += 1; });
                }
                break;
            case EFault::CommitRefused:
                if (s.sql == "commit") {
                    faulted = true;
                    return EStoreFault::Fail;
                }
                break;
            case EFault::CutAtCommit:
                if (s.sql == "commit") {
                    faulted = true;
                    pqxx::connection admin(_database->Address());
                    pqxx::nontransaction tx(admin);
                    tx.exec("SELECT pg_terminate_backend(" + std::to_string(s.backendPid) + ")");
                    EXPECT_TRUE(WaitFor([&] {
                        return tx.exec("SELECT count(*) FROM pg_stat_activity WHERE pid = " +
                                       std::to_string(s.backendPid))[0][0]
                                   .as<int>() == 0;
                    }));
                }
                break;
            }
            return EStoreFault::None;
        });
        std::thread gateWrite([&] {
            store.RunPlayerTransaction(gate, "gate", 0, false, [](PlayerState& p) { p.record.gold += 1; });
        });
        ASSERT_TRUE(WaitFor([&] { return gateWaiting.load(); }));
        std::vector<std::optional<EServiceError>> answers(kJobs);
        std::vector<std::thread> writers;
        for (int i = 0; i < kJobs; ++i) {
            writers.emplace_back([&, i] {
                try {
                    store.RunPlayerTransaction(players[i], "batchgold", 0, false,
                                               [](PlayerState& p) { p.record.gold += 1; });
                } catch (const ServiceError& e) {
                    answers[i] = e.Kind();
                }
            });
        }
        for (auto& t : writers)
            t.join();
        gateWrite.join();
        store.SetFaultHook({});
        ASSERT_TRUE(faulted);
        if (c.fault == EFault::JobFails) {
            EXPECT_TRUE(sawCommit) << "the jobs did not run as one batch";
        }

        for (int i = 0; i < kJobs; ++i) {
            SCOPED_TRACE("job " + std::to_string(i));
            const std::int64_t gained = Gold(*other, players[i]) - before[i];
            const std::int64_t elsewhere =
                c.fault == EFault::LosesToAnotherNode && players[i] == victim ? 1 : 0;
            switch (c.fault) {
            case EFault::JobFails:
                if (players[i] == victim) {
                    ASSERT_TRUE(answers[i]);
                    EXPECT_EQ(*answers[i], EServiceError::Internal);
                    EXPECT_EQ(gained, 0);
                } else {
                    EXPECT_FALSE(answers[i]);
                    EXPECT_EQ(gained, 1);
                }
                break;
            case EFault::LosesToAnotherNode:
            case EFault::CommitRefused:
                EXPECT_FALSE(answers[i]);
                EXPECT_EQ(gained, 1 + elsewhere);
                break;
            case EFault::CutAtCommit:
                // The outcome of a commit whose answer never came is unknown, and said so.
                ASSERT_TRUE(answers[i]);
                EXPECT_EQ(*answers[i], EServiceError::Unavailable);
                EXPECT_GE(gained, 0);
                EXPECT_LE(gained, 1);
                break;
            }
        }
        // The node goes on from what is stored: a next write builds on it.
        const std::int64_t now = Gold(*other, players[0]);
        store.RunPlayerTransaction(players[0], "after", 0, false, [](PlayerState& p) { p.record.gold += 1; });
        EXPECT_EQ(Gold(*other, players[0]), now + 1);
    }
}

// Two nodes with batches of both in flight over the same few players: every increment is there once,
// both the bare writes (one statement for a batch) and the ones with ledger rows (one each). With one
// player, the writes keep losing to the other node's, and still none is refused.
TEST_P(PostgresBatchTest, TwoNodesWithBatchesInFlightOverTheSamePlayersLoseNothing) {
    for (const int playerCount : {6, 1}) {
        SCOPED_TRACE(std::to_string(playerCount) + " players");
        RaceTwoNodes(playerCount);
    }
}

void PostgresBatchTest::RaceTwoNodes(int playerCount) {
    PostgresStore nodeA(Options()), nodeB(Options());
    std::vector<AccountId> players;
    for (int i = 0; i < playerCount; ++i)
        players.push_back(NewPlayer("shared-" + std::to_string(playerCount) + "-" + std::to_string(i)));
    std::vector<std::int64_t> goldBefore, endBefore;
    for (AccountId id : players) {
        goldBefore.push_back(Gold(nodeA, id));
        nodeA.RunPlayerTransaction(id, "look", 0, true,
                                   [&](PlayerState& s) { endBefore.push_back(s.record.lastBattleEndMs); });
    }
    constexpr int kThreadsPerNode = 12, kWritesPerThread = 40;
    std::vector<std::vector<std::int64_t>> gold(2 * kThreadsPerNode,
                                                std::vector<std::int64_t>(players.size())),
        ends = gold;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2 * kThreadsPerNode; ++t) {
        threads.emplace_back([&, t] {
            PostgresStore& node = t % 2 == 0 ? nodeA : nodeB;
            std::mt19937 random(static_cast<unsigned>(t));
            for (int w = 0; w < kWritesPerThread; ++w) {
                const std::size_t p = random() % players.size();
                const bool bare = random() % 2 == 0;
                try {
                    node.RunPlayerTransaction(players[p], "race", 0, false, [bare](PlayerState& s) {
                        if (bare) {
                            s.record.lastBattleEndMs += 1;
                        } else {
                            s.record.gold += 1;
                        }
                    });
                    (bare ? ends : gold)[t][p] += 1;
                } catch (const ServiceError&) {
                    ++failures;
                }
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures, 0);
    auto fresh = _database->Open();
    for (std::size_t p = 0; p < players.size(); ++p) {
        std::int64_t goldAdded = 0, endAdded = 0;
        for (int t = 0; t < 2 * kThreadsPerNode; ++t) {
            goldAdded += gold[t][p];
            endAdded += ends[t][p];
        }
        fresh->RunPlayerTransaction(players[p], "look", 0, true, [&](PlayerState& s) {
            EXPECT_EQ(s.record.gold, goldBefore[p] + goldAdded) << "player " << p;
            EXPECT_EQ(s.record.lastBattleEndMs, endBefore[p] + endAdded) << "player " << p;
        });
        EXPECT_EQ(static_cast<std::int64_t>(fresh->LoadLedger(players[p]).size()),
                  static_cast<std::int64_t>(nodeA.LoadLedger(players[p]).size()));
    }
}

// Sign-ins of the same devices on two nodes at once, new and known mixed in their batches: each device
// ends with one account, and every token handed out leads to it.
TEST_P(PostgresBatchTest, SignInsOnTwoNodesAtOnceConvergeOnOneAccountPerDevice) {
    PostgresStore nodeA(Options()), nodeB(Options());
    // A new player's starting state, as the service makes it.
    PlayerState start;
    nodeA.RunPlayerTransaction(NewPlayer("template"), "look", 0, true, [&](PlayerState& s) { start = s; });
    start.accountId = 0;
    start.best = {};
    constexpr int kDevices = 8, kThreadsPerNode = 8, kSignInsPerThread = 12;
    const std::int64_t accountsBefore = nodeA.CountAccounts();
    struct Granted {
        int device;
        std::string hash;
        AccountId account;
    };
    std::vector<std::vector<Granted>> granted(2 * kThreadsPerNode);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2 * kThreadsPerNode; ++t) {
        threads.emplace_back([&, t] {
            PostgresStore& node = t % 2 == 0 ? nodeA : nodeB;
            for (int i = 0; i < kSignInsPerThread; ++i) {
                const int device = (t + i) % kDevices;
                NewAccount seed;
                seed.country = "KR";
                seed.state = start;
                TokenGrant token{std::string(56, 'a') + std::to_string(10000000 + t * 1000 + i),
                                 1'900'000'000'000};
                try {
                    const SignInResult result =
                        node.SignInDevice("device-hash-" + std::to_string(device), seed, token);
                    granted[t].push_back({device, token.hash, result.accountId});
                } catch (const ServiceError&) {
                    ++failures;
                }
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(nodeA.CountAccounts(), accountsBefore + kDevices);
    std::map<int, AccountId> owner;
    for (const auto& list : granted) {
        for (const Granted& g : list) {
            const auto [it, fresh] = owner.emplace(g.device, g.account);
            EXPECT_EQ(it->second, g.account) << "device " << g.device << " got two accounts";
            const auto record = nodeB.FindToken(g.hash);
            ASSERT_TRUE(record) << "a token handed out was not stored";
            EXPECT_EQ(record->accountId, g.account);
        }
    }
    EXPECT_EQ(owner.size(), static_cast<std::size_t>(kDevices));
}

INSTANTIATE_TEST_SUITE_P(Stores, PostgresBatchTest, testing::Values(EStoreKind::Postgres), StoreKindName);

#else

TEST(PostgresBatchTest, NeedsTheFaultHook) {
    GTEST_SKIP() << "the stores' fault hook is compiled out of release builds";
}

#endif

} // namespace
} // namespace GameServer::Test
