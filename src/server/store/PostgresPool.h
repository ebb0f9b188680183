// The PostgreSQL store's connections: each one set up with its time limits and its prepared statements,
// a watchdog that ends calls the database itself cannot end, and the wrapper every call runs in.
#pragma once

#include "server/ServiceError.h"
#include "server/store/PostgresBinding.h"
#include "server/store/PostgresStore.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <pqxx/pqxx>
#include <string>
#include <string_view>
#include <thread>

namespace GameServer {

// Ends calls the database does not end itself (a stopped or unreachable server cannot keep its own
// statement_timeout): once a call is past its limit, its socket is shut down, which fails the call as
// a broken connection, and the connection is dropped.
class PostgresStore::Watchdog {
public:
    Watchdog();
    ~Watchdog();

    std::uint64_t Watch(int socket, std::chrono::steady_clock::time_point deadline);
    // Before the connection goes back to the pool, so a late cut never reaches its next user.
    void Release(std::uint64_t id);

private:
    struct Watched {
        int socket;
        std::chrono::steady_clock::time_point deadline;
    };

    void Run();

    std::mutex _mutex;
    std::condition_variable _wake;
    std::map<std::uint64_t, Watched> _watched;
    std::uint64_t _next = 0;
    bool _stopping = false;
    std::thread _thread;
};

struct PostgresStore::Connection {
    pqxx::connection db;
    bool prepared = false;

    explicit Connection(const PostgresOptions& options);
    // Statements are prepared after migrations, on first use, since they name the tables.
    void Prepare();
};

// The service's error for a statement the database refused. statement_timeout (57014) and lock_timeout
// (55P03) roll back and leave the connection sound.
inline ServiceError StoreError(const pqxx::sql_error& e) {
    if (e.sqlstate() == "57014" || e.sqlstate() == "55P03") {
        return ServiceError(EServiceError::Unavailable, "store_unavailable",
                            std::string("postgresql: ") + e.what());
    }
    return ServiceError(EServiceError::Internal, "internal", std::string("postgresql: ") + e.what());
}

template <typename Fn>
auto PostgresStore::WithConnection(Fn&& fn, [[maybe_unused]] std::string_view job,
                                   [[maybe_unused]] AccountId account) {
    std::optional<ConnectionPool<Connection>::Lease> held;
    try {
        held.emplace(_pool->Acquire(_options.poolWait));
    } catch (const PoolExhausted& e) {
        throw ServiceError(EServiceError::Unavailable, "store_busy", std::string("postgresql: ") + e.what());
    }
    auto& lease = *held;
    // The server ends a statement at statement_timeout; this ends the call if the server cannot.
    struct Unwatch {
        Watchdog& watchdog;
        std::uint64_t id;
        ~Unwatch() { watchdog.Release(id); }
    } unwatch{*_watchdog,
              _watchdog->Watch(lease->db.sock(), std::chrono::steady_clock::now() +
                                                     _options.statementTimeout + std::chrono::seconds(2))};
    try {
        lease->Prepare();
#if defined(FB_STORE_FAULTS)
        Postgres::FaultContext context;
        {
            std::lock_guard lock(_faultMutex);
            context.hook = _faultHook;
        }
        context.point.job = job;
        context.point.account = account;
        context.point.backendPid = lease->db.backendpid();
        struct Arm {
            ~Arm() { Postgres::tFault = nullptr; }
        } arm;
        if (context.hook) Postgres::tFault = &context;
#endif
        return fn(lease->db);
    } catch (const pqxx::broken_connection& e) {
        lease.MarkBroken();
        throw ServiceError(EServiceError::Unavailable, "store_unavailable",
                           std::string("postgresql: ") + e.what());
    } catch (const pqxx::in_doubt_error& e) {
        lease.MarkBroken();
        throw ServiceError(EServiceError::Unavailable, "store_unavailable",
                           std::string("postgresql: ") + e.what());
    } catch (const pqxx::sql_error& e) {
        // statement_timeout (57014) or lock_timeout (55P03): rolled back, and the connection is sound.
        if (e.sqlstate() == "57014" || e.sqlstate() == "55P03") {
            throw ServiceError(EServiceError::Unavailable, "store_unavailable",
                               std::string("postgresql: ") + e.what());
        }
        throw ServiceError(EServiceError::Internal, "internal", std::string("postgresql: ") + e.what());
    } catch (const pqxx::usage_error& e) {
        lease.MarkBroken();
        throw ServiceError(EServiceError::Internal, "internal", std::string("postgresql: ") + e.what());
    }
}

} // namespace GameServer
