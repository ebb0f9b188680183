// A database that stops answering holds a request for a bounded time: a statement held up by another
// transaction's lock ends at its limit (and the next one works), a connect to a server that never
// answers ends at its own, and a call waits only so long for a pooled connection.
#include "TestSupport.h"
#include "server/ServiceError.h"
#include "server/store/PostgresStore.h"
#include "support/ServiceErrors.h"

#include <arpa/inet.h>
#include <future>
#include <netinet/in.h>
#include <pqxx/pqxx>
#include <sys/socket.h>
#include <unistd.h>

namespace GameServer::Test {
namespace {

using namespace std::chrono_literals;

using TestSupport::ErrorOf;

class StoreTimeLimitTest : public testing::Test {
protected:
    void SetUp() override {
        if (!TestDatabase::Available(EStoreKind::Postgres)) GTEST_SKIP() << "FB_TEST_POSTGRES is not set";
        _database = std::make_unique<TestDatabase>(EStoreKind::Postgres);
    }

    std::unique_ptr<Service> Start(PostgresOptions options) {
        options.connection = _database->Address();
        ServiceHooks hooks;
        hooks.clock = _clock.Function();
        return std::make_unique<Service>(TestConfig(), std::make_unique<PostgresStore>(options),
                                         std::move(hooks));
    }

    TestClock _clock;
    std::unique_ptr<TestDatabase> _database;
};

TEST_F(StoreTimeLimitTest, AStatementHeldUpByALockEndsAtItsLimit) {
    PostgresOptions options;
    options.poolSize = 2;
    options.statementTimeout = 300ms;
    auto service = Start(options);
    const AuthReply player = service->DeviceAuth({"device-locked", "KR"});
    const EventRequest upgrade{"statupgrade", {{"stat", 0}}};
    service->Event(player.token, upgrade);

    // Another session holds the player's row, as a transaction stuck on a hung node would.
    pqxx::connection other(_database->Address());
    auto held = std::make_unique<pqxx::work>(other);
    held->exec("SELECT 1 FROM players WHERE account_id = " + std::to_string(player.accountId) +
               " FOR UPDATE");
    auto blocked = std::async(std::launch::async, [&] {
        std::string code;
        return std::pair{ErrorOf([&] { service->Event(player.token, upgrade, "held-1"); }, &code), code};
    });
    // Without a limit the event would wait for the lock; the lock goes only once the event has answered.
    const auto [kind, code] = blocked.get();
    held.reset();
    EXPECT_EQ(kind, EServiceError::Unavailable);
    EXPECT_EQ(code, "store_unavailable");
    EXPECT_EQ(service->Event(player.token, upgrade, "held-1")["atk"], 2);
}

TEST_F(StoreTimeLimitTest, AConnectionAndAPoolWaitEndAtTheirLimits) {
    // A server that takes the connection and never says a word.
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(silent, 8), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
    PostgresOptions options;
    options.connection = "postgresql://fb@127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/fb";
    options.connectTimeout = 2s; // libpq's shortest
    options.poolSize = 1;
    options.poolWait = 200ms;
    PostgresStore store(options);
    std::string code;
    EXPECT_EQ(ErrorOf([&] { store.Ping(); }, &code), EServiceError::Unavailable);
    EXPECT_EQ(code, "store_unavailable");

    // The one connection of a pool busy: the next call gives up waiting for it.
    PostgresOptions busy;
    busy.poolSize = 1;
    busy.poolWait = 200ms;
    busy.statementTimeout = 5s;
    auto service = Start(busy);
    const AuthReply player = service->DeviceAuth({"device-pooled", "KR"});
    pqxx::connection other(_database->Address());
    auto held = std::make_unique<pqxx::work>(other);
    held->exec("SELECT 1 FROM players WHERE account_id = " + std::to_string(player.accountId) +
               " FOR UPDATE");
    auto first = std::async(std::launch::async, [&] {
        service->Event(player.token, {"statupgrade", {{"stat", 0}}});
    });
    // Once the event waits for the lock it holds the pool's one connection; a read then waits for it.
    pqxx::connection watcher(_database->Address());
    for (int waiting = 0; waiting == 0;) {
        pqxx::nontransaction tx(watcher);
        waiting = tx.exec("SELECT count(*) FROM pg_stat_activity WHERE " +
                          std::to_string(other.backendpid()) + " = ANY(pg_blocking_pids(pid))")[0][0]
                      .as<int>();
    }
    EXPECT_EQ(ErrorOf([&] { service->Store().LoadProfile(player.accountId); }, &code),
              EServiceError::Unavailable);
    EXPECT_EQ(code, "store_busy");
    held.reset();
    first.get();
    ::close(silent);
}

} // namespace
} // namespace GameServer::Test
