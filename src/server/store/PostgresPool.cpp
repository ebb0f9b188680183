// The PostgreSQL store's connections and their watchdog.
#include "server/store/PostgresPool.h"

#include "server/store/PostgresStatements.h"

#include <algorithm>
#include <sys/socket.h>
#include <utility>

namespace GameServer {

using namespace Postgres;

namespace {

// The connection string with libpq's time limits added, unless it names them itself: the connect, and
// keepalives with a TCP user time-out, so a database host that vanished is noticed.
std::string WithTimeLimits(const std::string& connection, const PostgresOptions& options) {
    // Milliseconds rounded up to libpq's whole seconds, with a floor of 2: 2500 gives 3, and 500
    // gives 2.
    const long connectSeconds =
        std::max<long>(2, static_cast<long>((options.connectTimeout.count() + 999) / 1000));
    // Keepalives give up on a silent host after roughly 10 + 3 * 5 = 25 seconds. The TCP user
    // time-out, in milliseconds, is 5 seconds longer than the statement's, so the server's own
    // time limit can answer first.
    const std::pair<const char*, std::string> limits[] = {
        {"connect_timeout", std::to_string(connectSeconds)},
        {"keepalives", "1"},
        {"keepalives_idle", "10"},
        {"keepalives_interval", "5"},
        {"keepalives_count", "3"},
        {"tcp_user_timeout", std::to_string(options.statementTimeout.count() + 5000)},
    };
    const bool uri = connection.rfind("postgresql://", 0) == 0 || connection.rfind("postgres://", 0) == 0;
    std::string result = connection;
    for (const auto& [name, value] : limits) {
        // A plain text search, so naming only keepalives_idle also leaves out keepalives, which
        // libpq has on by default.
        if (connection.find(name) != std::string::npos) continue;
        if (uri) {
            // A URI without a query gets "?connect_timeout=3" and then "&keepalives=1"; the
            // keyword form is separated by spaces instead.
            result += (result.find('?') == std::string::npos ? '?' : '&');
        } else if (!result.empty()) {
            result += ' ';
        }
        result += std::string(name) + "=" + value;
    }
    return result;
}

} // namespace

// The thread may enter Run at once, so the mutex, the map and the flag it uses must be initialised
// before _thread.
PostgresStore::Watchdog::Watchdog() : _thread([this] { Run(); }) {}

PostgresStore::Watchdog::~Watchdog() {
    {
        const std::lock_guard lock(_mutex);
        // Set under the mutex so that Run cannot miss it between its check and its wait. The lock
        // is released before the join, because Run needs it to leave.
        _stopping = true;
    }
    _wake.notify_all();
    _thread.join();
}

std::uint64_t PostgresStore::Watchdog::Watch(int socket, std::chrono::steady_clock::time_point deadline) {
    const std::lock_guard lock(_mutex);
    const std::uint64_t id = ++_next;
    _watched.emplace(id, Watched{socket, deadline});
    // Wakes Run only for the first entry. Otherwise Run looks again within a second anyway, so a
    // deadline earlier than those it waits for may be acted on up to that much late.
    if (_watched.size() == 1) _wake.notify_all();
    return id;
}

// Call this before the socket is closed: its number may be reused, and Run would then shut down a
// stranger's connection. Once it returns, Run no longer touches the socket. An id Run has already
// dropped is ignored.
void PostgresStore::Watchdog::Release(std::uint64_t id) {
    const std::lock_guard lock(_mutex);
    _watched.erase(id);
}

void PostgresStore::Watchdog::Run() {
    std::unique_lock lock(_mutex);
    while (!_stopping) {
        auto next = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        for (auto it = _watched.begin(); it != _watched.end();) {
            // Shut down, not closed: the descriptor still belongs to its connection, and the
            // thread blocked on it wakes with a connection error.
            if (it->second.deadline <= std::chrono::steady_clock::now()) {
                ::shutdown(it->second.socket, SHUT_RDWR);
                it = _watched.erase(it);
            } else {
                next = std::min(next, it->second.deadline);
                ++it;
            }
        }
        // An early or spurious wake does no harm, as each pass works out the deadlines afresh.
        _wake.wait_until(lock, next);
    }
}

PostgresStore::Connection::Connection(const PostgresOptions& options)
    : db(WithTimeLimits(options.connection, options)) {
    // Outside a transaction block, so each SET lasts for the whole session.
    pqxx::nontransaction setup(db);
    // When off, a commit is confirmed before it reaches the disk, and a database crash can lose
    // the latest ones.
    setup.exec(options.synchronousCommit ? "SET synchronous_commit = on" : "SET synchronous_commit = off");
    const std::string statementMs = std::to_string(options.statementTimeout.count());
    setup.exec("SET statement_timeout = " + statementMs);
    setup.exec("SET lock_timeout = " + statementMs);
    // Three statement time-outs: with 5000 ms, a session idle inside a transaction is ended after
    // 15000 ms, which frees its locks.
    setup.exec("SET idle_in_transaction_session_timeout = " +
               std::to_string(options.statementTimeout.count() * 3));
    // The statements are few and fixed: plan them once, not on every call.
    setup.exec("SET plan_cache_mode = force_generic_plan");
}

// Kept apart from the constructor because the statements need the tables, while Migrate must be
// able to connect before these exist. Later calls return at once.
void PostgresStore::Connection::Prepare() {
    if (prepared) return;
    // New accounts draw their id from the id column's sequence: named once here, so a sign-in does not
    // look it up in the catalogue every time.
    std::string sequence;
    {
        pqxx::nontransaction tx(db);
        // Quoted as an SQL literal, so it can be put into the statements' text followed by
        // ::regclass.
        sequence =
            tx.quote(tx.exec("SELECT pg_get_serial_sequence('accounts', 'id')")[0][0].as<std::string>());
    }
    constexpr std::string_view kLookup = "pg_get_serial_sequence('accounts', 'id')";
    for (const Prepared& p : Statements()) {
        std::string sql = p.sql;
        // The search resumes where the replacement begins; that text no longer contains the
        // lookup, so the loop ends.
        for (std::size_t at = sql.find(kLookup); at != std::string::npos; at = sql.find(kLookup, at))
            sql.replace(at, kLookup.size(), sequence + "::regclass");
        db.prepare(p.name, sql);
    }
    for (unsigned parts = 0; parts < kWriteVariants; ++parts)
        db.prepare(WritePlayerName(parts), WritePlayerSql(parts));
    prepared = true;
}

PostgresStore::PostgresStore(PostgresOptions options)
    : _options(std::move(options)), _watchdog(std::make_unique<Watchdog>()) {
    // A pool of size 0 could never lend a connection.
    if (_options.poolSize == 0) _options.poolSize = 1;
    // The factory reads _options through this each time the pool calls it, so the store must stay
    // where it is and outlive the pool.
    _pool = std::make_unique<ConnectionPool<Connection>>(_options.poolSize, [this] {
        try {
            return std::make_unique<Connection>(_options);
        } catch (const pqxx::broken_connection& e) {
            throw ServiceError(EServiceError::Unavailable, "store_unavailable",
                               "cannot connect to postgresql: " + std::string(e.what()));
        }
    });
}

PostgresStore::~PostgresStore() = default;

} // namespace GameServer
