// PostgreSQL implementation of the store (libpqxx 6). Every hot path is one prepared statement in
// autocommit, so a request costs one or two round trips to the database.
#include "server/store/PostgresStore.h"

#include "server/ServiceError.h"
#include "server/store/Migrations.h"
#include "server/store/PlayerDiff.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <map>
#include <pqxx/pqxx>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace GameServer {

// ---------------------------------------------------------------------------------------------------
// Statements
// ---------------------------------------------------------------------------------------------------

namespace {

constexpr int kMaxWriteAttempts = 16;
constexpr int kMigrationLock = 0x46427376; // advisory lock id held while migrating

constexpr const char* kLoadPlayer = R"sql(
SELECT p.gold, p.diamond, p.infinityticket, p.stage, p.mode, p.infinitystage, p.hp, p.atk, p.weapon, p.armor,
       p.atktime, p.hptime, p.initpayment, p.bonusdiamond, p.next_invenid, p.version,
       p.last_battle_end, p.run_bonus_paid, p.ad_day, p.ad_count, p.recent_replies, COALESCE(s.floor, 0),
       COALESCE(s.reached_at, 0),
       (SELECT string_agg(concat_ws(',', i.invenid, i.itemkey, i.level, i.grade, i.count, i.batched), ';'
                          ORDER BY i.invenid)
          FROM items i WHERE i.account_id = p.account_id)
  FROM players p LEFT JOIN scores s ON s.account_id = p.account_id
 WHERE p.account_id = $1)sql";

// What a player write touches besides the player's row; each combination is its own prepared statement,
// so a write runs (and locks, and plans) only the tables it changes.
enum EWritePart : unsigned {
    kWriteItems = 1,    // items upserted
    kWriteRemovals = 2, // items deleted
    kWriteLedger = 4,   // currency changes
    kWriteBest = 8,     // the best floor (and so the profile the leaderboard shows)
};
constexpr unsigned kWriteVariants = 16;

// Writes a transaction's changes, only if the row still has the version that was read. Parameters: $1
// account, $2 version, $3..$22 the record, then each part's own in the order below. The first column
// answers how many rows were written (0: changed meanwhile, or no such player); a write of the row alone
// is the bare UPDATE, the commonest write, whose row count says the same.
constexpr const char* kUpdatePlayer = R"sql(
    UPDATE players SET gold = $3, diamond = $4, infinityticket = $5, stage = $6, mode = $7, infinitystage = $8,
           hp = $9, atk = $10, weapon = $11, armor = $12, atktime = $13, hptime = $14, initpayment = $15,
           bonusdiamond = $16, next_invenid = $17, last_battle_end = $18, run_bonus_paid = $19, ad_day = $20,
           ad_count = $21, recent_replies = $22, version = version + 1
     WHERE account_id = $1 AND version = $2)sql";

std::string WritePlayerSql(unsigned parts) {
    if (parts == 0) return kUpdatePlayer;
    std::string sql = std::string("\nWITH up AS (") + kUpdatePlayer + "\n RETURNING account_id)";
    int next = 23;
    auto param = [&] {
        std::string name(1, '$');
        name += std::to_string(next++);
        return name;
    };
    if (parts & kWriteRemovals) {
        sql += ",\ndel AS (DELETE FROM items WHERE account_id IN (SELECT account_id FROM up) AND invenid = ANY(" +
               param() + "::bigint[]))";
    }
    if (parts & kWriteItems) {
        const std::string ids = param(), keys = param(), levels = param(), grades = param(), counts = param(),
                          batched = param();
        sql += ",\nins AS (INSERT INTO items (account_id, invenid, itemkey, level, grade, count, batched) "
               "SELECT up.account_id, t.invenid, t.itemkey, t.level, t.grade, t.count, t.batched FROM up, unnest(" +
               ids + "::bigint[], " + keys + "::int[], " + levels + "::int[], " + grades + "::int[], " + counts +
               "::int[], " + batched +
               "::int[]) AS t(invenid, itemkey, level, grade, count, batched) "
               "ON CONFLICT (account_id, invenid) DO UPDATE SET itemkey = excluded.itemkey, level = excluded.level, "
               "grade = excluded.grade, count = excluded.count, batched = excluded.batched)";
    }
    if (parts & kWriteLedger) {
        const std::string event = param(), keys = param(), deltas = param(), balances = param(), at = param();
        sql += ",\nled AS (INSERT INTO ledger (account_id, event_key, itemkey, delta, balance, at) "
               "SELECT up.account_id, " + event + "::text, t.itemkey, t.delta, t.balance, " + at +
               "::bigint FROM up, unnest(" + keys + "::int[], " + deltas + "::bigint[], " + balances +
               "::bigint[]) AS t(itemkey, delta, balance))";
    }
    if (parts & kWriteBest) {
        const std::string floor = param(), reached = param();
        sql += ",\nsc AS (INSERT INTO scores (account_id, floor, reached_at, change_seq) SELECT up.account_id, " +
               floor + "::int, " + reached + "::bigint, nextval('score_change_seq') FROM up WHERE " + floor +
               "::int > 0 ON CONFLICT (account_id) DO UPDATE SET floor = excluded.floor, "
               "reached_at = excluded.reached_at, change_seq = excluded.change_seq),\n"
               "scd AS (DELETE FROM scores WHERE account_id IN (SELECT account_id FROM up) AND " + floor + "::int <= 0)";
        sql += "\nSELECT (SELECT count(*) FROM up), COALESCE(a.display_name, 'Player' || a.id), a.country "
               "FROM accounts a WHERE a.id = $1";
    } else {
        sql += "\nSELECT count(*) FROM up";
    }
    return sql;
}

std::string WritePlayerName(unsigned parts) { return "write_player_" + std::to_string(parts); }

// The new account's CTE body after the id and its owner row ("owner" yields account_id). The rules'
// bookkeeping columns start at their defaults, as every new account's do.
constexpr const char* kNewAccountTail = R"sql(
acc AS (
    INSERT INTO accounts (id, display_name, country, created_at)
    SELECT account_id, NULLIF($2::text, ''), $3::text, $4::bigint FROM owner),
pl AS (
    INSERT INTO players (account_id, gold, diamond, infinityticket, stage, mode, infinitystage, hp, atk, weapon,
                         armor, atktime, hptime, initpayment, bonusdiamond, next_invenid)
    SELECT account_id, $5::bigint, $6::int, $7::int, $8::int, $9::int, $10::int, $11::int, $12::int,
           $13::bigint, $14::bigint, $15::bigint, $16::bigint, $17::int, $18::int, $19::bigint FROM owner),
it AS (
    INSERT INTO items (account_id, invenid, itemkey, level, grade, count, batched)
    SELECT owner.account_id, t.invenid, t.itemkey, t.level, t.grade, t.count, t.batched
      FROM owner, unnest($20::bigint[], $21::int[], $22::int[], $23::int[], $24::int[], $25::int[])
               AS t(invenid, itemkey, level, grade, count, batched)),
led AS (
    INSERT INTO ledger (account_id, event_key, itemkey, delta, balance, at)
    SELECT owner.account_id, 'account_created', t.itemkey, t.delta, t.balance, $4::bigint
      FROM owner, unnest($26::int[], $27::bigint[], $28::bigint[]) AS t(itemkey, delta, balance)),
tok AS (
    INSERT INTO tokens (token_hash, account_id, expires_at) SELECT $29::text, account_id, $30::bigint FROM owner)
SELECT account_id FROM owner)sql";

const std::string kNewDeviceAccount = std::string(R"sql(
WITH nid AS (SELECT nextval(pg_get_serial_sequence('accounts', 'id')) AS id),
owner AS (
    INSERT INTO devices (device_hash, account_id) SELECT $1::text, id FROM nid
    ON CONFLICT DO NOTHING RETURNING account_id),)sql") +
                                      kNewAccountTail;

const std::string kNewIdentityAccount = std::string(R"sql(
WITH nid AS (SELECT nextval(pg_get_serial_sequence('accounts', 'id')) AS id),
owner AS (
    INSERT INTO identities (provider, subject, account_id) SELECT $1::text, $31::text, id FROM nid
    ON CONFLICT DO NOTHING RETURNING account_id),)sql") +
                                        kNewAccountTail;

constexpr const char* kKnownDevice = R"sql(
WITH d AS (SELECT account_id FROM devices WHERE device_hash = $1),
c AS (UPDATE accounts SET country = $2 WHERE id IN (SELECT account_id FROM d) AND country <> $2 RETURNING id),
s AS (UPDATE scores SET change_seq = nextval('score_change_seq') WHERE account_id IN (SELECT id FROM c)),
t AS (INSERT INTO tokens (token_hash, account_id, expires_at) SELECT $3::text, account_id, $4::bigint FROM d)
SELECT account_id FROM d)sql";

constexpr const char* kKnownIdentity = R"sql(
WITH d AS (SELECT account_id FROM identities WHERE provider = $1 AND subject = $2),
t AS (INSERT INTO tokens (token_hash, account_id, expires_at) SELECT $3::text, account_id, $4::bigint FROM d)
SELECT account_id FROM d)sql";

struct Prepared {
    const char* name;
    std::string sql;
};

const std::vector<Prepared>& Statements() {
    static const std::vector<Prepared> statements{
        {"load_player", kLoadPlayer},
        {"player_version", "SELECT version FROM players WHERE account_id = $1"},
        {"new_device_account", kNewDeviceAccount},
        {"new_identity_account", kNewIdentityAccount},
        {"known_device", kKnownDevice},
        {"known_identity", kKnownIdentity},
        {"find_token", "SELECT account_id, expires_at FROM tokens WHERE token_hash = $1"},
        {"insert_token", "INSERT INTO tokens (token_hash, account_id, expires_at) VALUES ($1, $2, $3)"},
        {"purge_tokens", "DELETE FROM tokens WHERE expires_at <= $1"},
        {"find_identity", "SELECT account_id FROM identities WHERE provider = $1 AND subject = $2"},
        {"account_exists", "SELECT 1 FROM accounts WHERE id = $1"},
        {"account_has_provider", "SELECT 1 FROM identities WHERE account_id = $1 AND provider = $2"},
        {"insert_identity", "INSERT INTO identities (provider, subject, account_id) VALUES ($1, $2, $3) "
                            "ON CONFLICT DO NOTHING RETURNING account_id"},
        {"load_profile",
         "SELECT COALESCE(display_name, 'Player' || id), country FROM accounts WHERE id = $1"},
        {"update_name", "WITH n AS (UPDATE accounts SET display_name = $2 WHERE id = $1 "
                        "AND display_name IS DISTINCT FROM $2 RETURNING id) "
                        "UPDATE scores SET change_seq = nextval('score_change_seq') "
                        "WHERE account_id IN (SELECT id FROM n)"},
        {"load_scores",
         "SELECT s.account_id, s.floor, s.reached_at, s.change_seq, COALESCE(a.display_name, 'Player' || "
         "a.id), "
         "a.country FROM scores s JOIN accounts a ON a.id = s.account_id WHERE s.change_seq > $1 "
         "ORDER BY s.change_seq"},
        {"load_ledger",
         "SELECT event_key, itemkey, delta, balance, at FROM ledger WHERE account_id = $1 ORDER BY id"},
        {"count_accounts", "SELECT count(*) FROM accounts"},
    };
    return statements;
}

#if defined(FB_STORE_FAULTS)
// The fault hook of the job running on this thread, set by WithConnection.
struct FaultContext {
    StoreFaultHook hook;
    StoreStatement point;
};
thread_local FaultContext* tFault = nullptr;
#endif

// Every statement of the store goes through these two, so the fault hook sees each one.
void BeforeStatement([[maybe_unused]] const char* sql) {
#if defined(FB_STORE_FAULTS)
    if (tFault) {
        ++tFault->point.number;
        tFault->point.sql = sql;
        if (tFault->hook(tFault->point) == EStoreFault::Fail) {
            throw pqxx::sql_error(std::string("injected fault before ") + sql, sql);
        }
    }
#endif
}

template <typename... Args>
pqxx::result ExecPrepared(pqxx::transaction_base& tx, const char* name, Args&&... args) {
    BeforeStatement(name);
    return tx.exec_prepared(name, std::forward<Args>(args)...);
}

template <typename... Args> pqxx::result ExecParams(pqxx::transaction_base& tx, const char* sql, Args&&... args) {
    BeforeStatement(sql);
    return tx.exec_params(sql, std::forward<Args>(args)...);
}

// Postgres array literal of integers, e.g. {1,2,3}.
template <typename Values> std::string ArrayLiteral(const Values& values) {
    std::string text = "{";
    for (const auto& v : values) {
        if (text.size() > 1) text += ',';
        text += std::to_string(v);
    }
    text += '}';
    return text;
}

struct ItemArrays {
    std::vector<std::int64_t> invenIds;
    std::vector<std::int32_t> itemKeys, levels, grades, counts, batched;

    void Add(const OwnedItem& item) {
        invenIds.push_back(item.invenId);
        itemKeys.push_back(item.itemKey);
        levels.push_back(item.level);
        grades.push_back(item.grade);
        counts.push_back(item.count);
        batched.push_back(item.batched);
    }
};

struct LedgerArrays {
    std::vector<std::int32_t> itemKeys;
    std::vector<std::int64_t> deltas, balances;

    explicit LedgerArrays(const std::vector<LedgerEntry>& entries) {
        for (const LedgerEntry& e : entries) {
            itemKeys.push_back(e.itemKey);
            deltas.push_back(e.delta);
            balances.push_back(e.balance);
        }
    }
};

std::int64_t ParseInt(std::string_view text) {
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        throw ServiceError(EServiceError::Internal, "internal", "unreadable item row from the store");
    }
    return value;
}

// Items as aggregated by load_player: "invenid,itemkey,level,grade,count,batched;..."
void ParseItems(std::string_view text, std::map<std::int64_t, OwnedItem>& items) {
    while (!text.empty()) {
        std::size_t end = text.find(';');
        std::string_view row = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        std::int64_t fields[6];
        for (int i = 0; i < 6; ++i) {
            std::size_t comma = row.find(',');
            if ((comma == std::string_view::npos) != (i == 5)) {
                throw ServiceError(EServiceError::Internal, "internal", "unreadable item row from the store");
            }
            fields[i] = ParseInt(row.substr(0, comma));
            row = i == 5 ? std::string_view{} : row.substr(comma + 1);
        }
        OwnedItem item{fields[0],
                       static_cast<std::int32_t>(fields[1]),
                       static_cast<std::int32_t>(fields[2]),
                       static_cast<std::int32_t>(fields[3]),
                       static_cast<std::int32_t>(fields[4]),
                       static_cast<std::int32_t>(fields[5])};
        items.emplace(item.invenId, item);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Connection
// ---------------------------------------------------------------------------------------------------

namespace {

// The connection string with libpq's time limits added, unless it names them itself: the connect, and
// keepalives with a TCP user time-out, so a database host that vanished is noticed.
std::string WithTimeLimits(const std::string& connection, const PostgresOptions& options) {
    const long connectSeconds = std::max<long>(2, static_cast<long>((options.connectTimeout.count() + 999) / 1000));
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
        if (connection.find(name) != std::string::npos) continue;
        if (uri) {
            result += (result.find('?') == std::string::npos ? '?' : '&');
        } else if (!result.empty()) {
            result += ' ';
        }
        result += std::string(name) + "=" + value;
    }
    return result;
}

} // namespace

// Ends calls the database does not end itself (a stopped or unreachable server cannot keep its own
// statement_timeout): once a call is past its limit, its socket is shut down, which fails the call as
// a broken connection, and the connection is dropped.
class PostgresStore::Watchdog {
public:
    Watchdog() : _thread([this] { Run(); }) {}
    ~Watchdog() {
        {
            const std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _wake.notify_all();
        _thread.join();
    }

    std::uint64_t Watch(int socket, std::chrono::steady_clock::time_point deadline) {
        const std::lock_guard lock(_mutex);
        const std::uint64_t id = ++_next;
        _watched.emplace(id, Watched{socket, deadline});
        if (_watched.size() == 1) _wake.notify_all();
        return id;
    }
    // Before the connection goes back to the pool, so a late cut never reaches its next user.
    void Release(std::uint64_t id) {
        const std::lock_guard lock(_mutex);
        _watched.erase(id);
    }

private:
    struct Watched {
        int socket;
        std::chrono::steady_clock::time_point deadline;
    };

    void Run() {
        std::unique_lock lock(_mutex);
        while (!_stopping) {
            auto next = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            for (auto it = _watched.begin(); it != _watched.end();) {
                if (it->second.deadline <= std::chrono::steady_clock::now()) {
                    ::shutdown(it->second.socket, SHUT_RDWR);
                    it = _watched.erase(it);
                } else {
                    next = std::min(next, it->second.deadline);
                    ++it;
                }
            }
            _wake.wait_until(lock, next);
        }
    }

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

    Connection(const PostgresOptions& options) : db(WithTimeLimits(options.connection, options)) {
        pqxx::nontransaction setup(db);
        setup.exec(options.synchronousCommit ? "SET synchronous_commit = on"
                                             : "SET synchronous_commit = off");
        const std::string statementMs = std::to_string(options.statementTimeout.count());
        setup.exec("SET statement_timeout = " + statementMs);
        setup.exec("SET lock_timeout = " + statementMs);
        setup.exec("SET idle_in_transaction_session_timeout = " + std::to_string(options.statementTimeout.count() * 3));
        // The statements are few and fixed: plan them once, not on every call.
        setup.exec("SET plan_cache_mode = force_generic_plan");
    }

    // Statements are prepared after migrations, on first use, since they name the tables.
    void Prepare() {
        if (prepared) return;
        for (const Prepared& p : Statements())
            db.prepare(p.name, p.sql);
        for (unsigned parts = 0; parts < kWriteVariants; ++parts)
            db.prepare(WritePlayerName(parts), WritePlayerSql(parts));
        prepared = true;
    }
};

PostgresStore::PostgresStore(PostgresOptions options)
    : _options(std::move(options)), _watchdog(std::make_unique<Watchdog>()) {
    if (_options.poolSize == 0) _options.poolSize = 1;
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
    } unwatch{*_watchdog, _watchdog->Watch(lease->db.sock(), std::chrono::steady_clock::now() +
                                                                  _options.statementTimeout + std::chrono::seconds(2))};
    try {
        lease->Prepare();
#if defined(FB_STORE_FAULTS)
        FaultContext context;
        {
            std::lock_guard lock(_faultMutex);
            context.hook = _faultHook;
        }
        context.point.job = job;
        context.point.account = account;
        context.point.backendPid = lease->db.backendpid();
        struct Arm {
            ~Arm() { tFault = nullptr; }
        } arm;
        if (context.hook) tFault = &context;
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
            throw ServiceError(EServiceError::Unavailable, "store_unavailable", std::string("postgresql: ") + e.what());
        }
        throw ServiceError(EServiceError::Internal, "internal", std::string("postgresql: ") + e.what());
    } catch (const pqxx::usage_error& e) {
        lease.MarkBroken();
        throw ServiceError(EServiceError::Internal, "internal", std::string("postgresql: ") + e.what());
    }
}

void PostgresStore::Migrate() {
    auto lease = _pool->Acquire();
    try {
        pqxx::work tx(lease->db);
        // A migration of a large table may take long; waiting for another node's migration too.
        tx.exec("SET LOCAL statement_timeout = 0");
        tx.exec("SET LOCAL lock_timeout = 0");
        tx.exec("SELECT pg_advisory_xact_lock(" + std::to_string(kMigrationLock) + ")");
        tx.exec("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, "
                "description TEXT NOT NULL, applied_at TIMESTAMPTZ NOT NULL DEFAULT now())");
        const int version =
            tx.exec("SELECT COALESCE(MAX(version), 0) FROM schema_migrations")[0][0].as<int>();
        for (const Migration& m : PostgresMigrations()) {
            if (m.version <= version) continue;
            tx.exec(m.sql);
            tx.exec_params("INSERT INTO schema_migrations (version, description) VALUES ($1, $2)", m.version,
                           std::string(m.description));
        }
        tx.commit();
    } catch (const pqxx::broken_connection& e) {
        lease.MarkBroken();
        throw ServiceError(EServiceError::Unavailable, "store_unavailable",
                           std::string("postgresql: ") + e.what());
    } catch (const pqxx::sql_error& e) {
        throw ServiceError(EServiceError::Internal, "internal",
                           std::string("postgresql migration: ") + e.what());
    }
}

int PostgresStore::SchemaVersion() {
    return WithConnection([](pqxx::connection& db) {
        pqxx::nontransaction tx(db);
        return tx.exec("SELECT COALESCE(MAX(version), 0) FROM schema_migrations")[0][0].as<int>();
    });
}

void PostgresStore::Ping() {
    WithConnection([](pqxx::connection& db) {
        pqxx::nontransaction tx(db);
        tx.exec("SELECT 1");
        return 0;
    });
}

namespace {

std::optional<AccountId> FirstId(const pqxx::result& r) {
    if (r.empty() || r[0][0].is_null()) return std::nullopt;
    return r[0][0].as<std::int64_t>();
}

// Inserts a whole new account in one statement; empty when `owner` (a device hash or identity provider)
// was claimed meanwhile. `extra` carries the identity's subject for new_identity_account.
template <typename... Extra>
std::optional<AccountId> CreateAccountRow(pqxx::connection& db, const char* statement,
                                          const std::string& owner, const NewAccount& seed,
                                          const TokenGrant& token, const Extra&... extra) {
    CheckPlayerState(seed.state);
    const PlayerRecord& r = seed.state.record;
    ItemArrays items;
    for (const auto& [id, item] : seed.state.items)
        items.Add(item);
    LedgerArrays ledger(LedgerFor(0, PlayerRecord{}, r, "account_created", seed.createdAtMs));
    pqxx::nontransaction tx(db);
    return FirstId(ExecPrepared(
        tx, statement, owner, seed.displayName, seed.country, seed.createdAtMs, r.gold, r.diamond,
        r.infinityticket, r.stage, r.mode, r.infinitystage, r.hp, r.atk, r.weapon, r.armor, r.atktime,
        r.hptime, r.initpayment, r.bonusdiamond, r.nextInvenId, ArrayLiteral(items.invenIds),
        ArrayLiteral(items.itemKeys), ArrayLiteral(items.levels), ArrayLiteral(items.grades),
        ArrayLiteral(items.counts), ArrayLiteral(items.batched), ArrayLiteral(ledger.itemKeys),
        ArrayLiteral(ledger.deltas), ArrayLiteral(ledger.balances), token.hash, token.expiresAtMs, extra...));
}

} // namespace

SignInResult PostgresStore::SignInDevice(const std::string& deviceHash, const NewAccount& seed,
                                         const TokenGrant& token) {
    return WithConnection([&](pqxx::connection& db) {
        // A device seen before is the common case: one statement. A new device's insert loses a race
        // to another node's only by finding the row on the next look.
        for (int attempt = 0; attempt < 3; ++attempt) {
            {
                pqxx::nontransaction tx(db);
                if (auto id = FirstId(ExecPrepared(tx, "known_device", deviceHash, seed.country, token.hash,
                                                   token.expiresAtMs))) {
                    return SignInResult{*id, false};
                }
            }
            if (auto id = CreateAccountRow(db, "new_device_account", deviceHash, seed, token)) {
                return SignInResult{*id, true};
            }
        }
        throw ServiceError(EServiceError::Unavailable, "store_busy", "device sign-in kept racing");
    });
}

std::optional<AccountId> PostgresStore::FindIdentity(std::string_view provider, std::string_view subject) {
    return WithConnection([&](pqxx::connection& db) {
        pqxx::nontransaction tx(db);
        return FirstId(ExecPrepared(tx, "find_identity", std::string(provider), std::string(subject)));
    });
}

SignInResult PostgresStore::CreateIdentityAccount(std::string_view provider, std::string_view subject,
                                                  const NewAccount& seed, const TokenGrant& token) {
    const std::string providerName(provider), subjectName(subject);
    return WithConnection([&](pqxx::connection& db) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            {
                pqxx::nontransaction tx(db);
                if (auto id = FirstId(ExecPrepared(tx, "known_identity", providerName, subjectName,
                                                   token.hash, token.expiresAtMs))) {
                    return SignInResult{*id, false};
                }
            }
            if (auto id =
                    CreateAccountRow(db, "new_identity_account", providerName, seed, token, subjectName)) {
                return SignInResult{*id, true};
            }
        }
        throw ServiceError(EServiceError::Unavailable, "store_busy", "identity sign-in kept racing");
    });
}

ELinkResult PostgresStore::LinkIdentity(std::string_view provider, std::string_view subject,
                                        AccountId accountId) {
    return WithConnection([&](pqxx::connection& db) {
        const std::string p(provider), s(subject);
        pqxx::work tx(db);
        if (auto owner = FirstId(ExecPrepared(tx, "find_identity", p, s))) {
            return *owner == accountId ? ELinkResult::Linked : ELinkResult::IdentityTaken;
        }
        if (ExecPrepared(tx, "account_exists", accountId).empty()) return ELinkResult::AccountNotFound;
        if (!ExecPrepared(tx, "account_has_provider", accountId, p).empty())
            return ELinkResult::ProviderTaken;
        if (ExecPrepared(tx, "insert_identity", p, s, accountId).empty()) {
            // Another node linked something at the same moment: tell which conflict it was.
            tx.abort();
            pqxx::nontransaction look(db);
            auto owner = FirstId(ExecPrepared(look, "find_identity", p, s));
            if (owner && *owner == accountId) return ELinkResult::Linked;
            return owner ? ELinkResult::IdentityTaken : ELinkResult::ProviderTaken;
        }
        tx.commit();
        return ELinkResult::Linked;
    });
}

void PostgresStore::StoreToken(AccountId accountId, const TokenGrant& token) {
    WithConnection([&](pqxx::connection& db) {
        pqxx::nontransaction tx(db);
        ExecPrepared(tx, "insert_token", token.hash, accountId, token.expiresAtMs);
        return 0;
    });
}

std::optional<TokenRecord> PostgresStore::FindToken(const std::string& hash) {
    return WithConnection([&](pqxx::connection& db) -> std::optional<TokenRecord> {
        pqxx::nontransaction tx(db);
        auto r = ExecPrepared(tx, "find_token", hash);
        if (r.empty()) return std::nullopt;
        return TokenRecord{r[0][0].as<std::int64_t>(), r[0][1].as<std::int64_t>()};
    });
}

void PostgresStore::PurgeExpiredTokens(std::int64_t nowMs) {
    WithConnection([&](pqxx::connection& db) {
        pqxx::nontransaction tx(db);
        ExecPrepared(tx, "purge_tokens", nowMs);
        return 0;
    });
}

std::optional<PlayerProfile> PostgresStore::LoadProfile(AccountId accountId) {
    return WithConnection([&](pqxx::connection& db) -> std::optional<PlayerProfile> {
        pqxx::nontransaction tx(db);
        auto r = ExecPrepared(tx, "load_profile", accountId);
        if (r.empty()) return std::nullopt;
        return PlayerProfile{r[0][0].as<std::string>(), r[0][1].as<std::string>()};
    });
}

void PostgresStore::UpdateDisplayName(AccountId accountId, const std::string& displayName) {
    if (displayName.empty()) return;
    WithConnection([&](pqxx::connection& db) {
        pqxx::nontransaction tx(db);
        ExecPrepared(tx, "update_name", accountId, displayName);
        return 0;
    });
}

namespace {

struct LoadedPlayer {
    PlayerState state;
    std::int64_t version = 0;
};

LoadedPlayer LoadPlayer(pqxx::connection& db, AccountId accountId) {
    pqxx::nontransaction tx(db);
    auto r = ExecPrepared(tx, "load_player", accountId);
    if (r.empty()) throw ServiceError(EServiceError::NotFound, "not_found", "no such player");
    const pqxx::row row = r[0];
    LoadedPlayer loaded;
    PlayerState& state = loaded.state;
    state.accountId = accountId;
    PlayerRecord& p = state.record;
    int i = 0;
    p.gold = row[i++].as<std::int64_t>();
    p.diamond = row[i++].as<std::int32_t>();
    p.infinityticket = row[i++].as<std::int32_t>();
    p.stage = row[i++].as<std::int32_t>();
    p.mode = row[i++].as<std::int32_t>();
    p.infinitystage = row[i++].as<std::int32_t>();
    p.hp = row[i++].as<std::int32_t>();
    p.atk = row[i++].as<std::int32_t>();
    p.weapon = row[i++].as<std::int64_t>();
    p.armor = row[i++].as<std::int64_t>();
    p.atktime = row[i++].as<std::int64_t>();
    p.hptime = row[i++].as<std::int64_t>();
    p.initpayment = row[i++].as<std::int32_t>();
    p.bonusdiamond = row[i++].as<std::int32_t>();
    p.nextInvenId = row[i++].as<std::int64_t>();
    loaded.version = row[i++].as<std::int64_t>();
    p.lastBattleEndMs = row[i++].as<std::int64_t>();
    p.runBonusPaid = row[i++].as<std::int32_t>();
    p.adDay = row[i++].as<std::int64_t>();
    p.adCount = row[i++].as<std::int32_t>();
    p.recentReplies = row[i++].as<std::string>();
    state.best.floor = row[i++].as<std::int32_t>();
    state.best.reachedAtMs = row[i++].as<std::int64_t>();
    if (!row[i].is_null()) ParseItems(row[i].c_str(), state.items);
    return loaded;
}

} // namespace

std::shared_ptr<const PostgresStore::CachedPlayer> PostgresStore::Cached(AccountId accountId) {
    std::lock_guard lock(_cacheMutex);
    auto it = _cache.find(accountId);
    if (it == _cache.end()) return nullptr;
    _cacheOrder.splice(_cacheOrder.end(), _cacheOrder, it->second.order);
    return it->second.player;
}

void PostgresStore::Remember(AccountId accountId, std::shared_ptr<const CachedPlayer> player) {
    if (_options.cachedPlayers == 0) return;
    std::lock_guard lock(_cacheMutex);
    auto it = _cache.find(accountId);
    if (it != _cache.end()) {
        it->second.player = std::move(player);
        _cacheOrder.splice(_cacheOrder.end(), _cacheOrder, it->second.order);
        return;
    }
    if (_cache.size() >= _options.cachedPlayers) {
        _cache.erase(_cacheOrder.front());
        _cacheOrder.pop_front();
    }
    _cacheOrder.push_back(accountId);
    _cache.emplace(accountId, CacheEntry{std::move(player), std::prev(_cacheOrder.end())});
}

void PostgresStore::Forget(AccountId accountId) {
    std::lock_guard lock(_cacheMutex);
    auto it = _cache.find(accountId);
    if (it == _cache.end()) return;
    _cacheOrder.erase(it->second.order);
    _cache.erase(it);
}

PlayerTransactionResult PostgresStore::RunPlayerTransaction(AccountId accountId, std::string_view eventKey,
                                                            std::int64_t nowMs, bool readOnly,
                                                            const std::function<void(PlayerState&)>& body) {
    return WithConnection(
        [&](pqxx::connection& db) {
            for (int attempt = 0; attempt < kMaxWriteAttempts; ++attempt) {
                // A write may start from the state this node last wrote: the versioned write then proves it
                // current. Anything not proven that way (an event that changed nothing or failed) is done
                // again from a fresh read. A read proves the kept state by its version first.
                std::shared_ptr<const CachedPlayer> cached;
                if (attempt == 0) cached = Cached(accountId);
                if (cached && readOnly) {
                    pqxx::nontransaction tx(db);
                    auto r = ExecPrepared(tx, "player_version", accountId);
                    if (r.empty()) {
                        Forget(accountId);
                        throw ServiceError(EServiceError::NotFound, "not_found", "no such player");
                    }
                    if (r[0][0].as<std::int64_t>() != cached->version) cached.reset();
                }
                const bool fromCache = cached && !readOnly;
                if (!cached) {
                    LoadedPlayer loaded = LoadPlayer(db, accountId);
                    cached = std::make_shared<const CachedPlayer>(CachedPlayer{std::move(loaded.state), loaded.version});
                    Remember(accountId, cached);
                }
                if (readOnly) {
                    PlayerState state = cached->state;
                    body(state);
                    return PlayerTransactionResult{};
                }
                PlayerState after = cached->state;
                PlayerDiff diff;
                try {
                    body(after);
                    if (after.accountId != accountId) {
                        throw ServiceError(EServiceError::Internal, "internal", "account changed");
                    }
                    CheckPlayerState(after);
                    diff = DiffPlayerState(cached->state, after, eventKey, nowMs);
                } catch (...) {
                    if (!fromCache) throw;
                    Forget(accountId);
                    continue;
                }
                if (diff.Empty()) {
                    if (!fromCache) return PlayerTransactionResult{};
                    Forget(accountId);
                    continue;
                }

                const PlayerRecord& r = after.record;
                std::vector<std::string> params{std::to_string(accountId), std::to_string(cached->version),
                                                std::to_string(r.gold), std::to_string(r.diamond),
                                                std::to_string(r.infinityticket), std::to_string(r.stage),
                                                std::to_string(r.mode), std::to_string(r.infinitystage),
                                                std::to_string(r.hp), std::to_string(r.atk),
                                                std::to_string(r.weapon), std::to_string(r.armor),
                                                std::to_string(r.atktime), std::to_string(r.hptime),
                                                std::to_string(r.initpayment), std::to_string(r.bonusdiamond),
                                                std::to_string(r.nextInvenId), std::to_string(r.lastBattleEndMs),
                                                std::to_string(r.runBonusPaid), std::to_string(r.adDay),
                                                std::to_string(r.adCount), r.recentReplies};
                unsigned parts = 0;
                if (!diff.removals.empty()) {
                    parts |= kWriteRemovals;
                    params.push_back(ArrayLiteral(diff.removals));
                }
                if (!diff.upserts.empty()) {
                    parts |= kWriteItems;
                    ItemArrays upserts;
                    for (const OwnedItem& item : diff.upserts)
                        upserts.Add(item);
                    for (const std::string& array :
                         {ArrayLiteral(upserts.invenIds), ArrayLiteral(upserts.itemKeys), ArrayLiteral(upserts.levels),
                          ArrayLiteral(upserts.grades), ArrayLiteral(upserts.counts), ArrayLiteral(upserts.batched)})
                        params.push_back(array);
                }
                if (!diff.ledger.empty()) {
                    parts |= kWriteLedger;
                    LedgerArrays ledger(diff.ledger);
                    params.emplace_back(eventKey);
                    params.push_back(ArrayLiteral(ledger.itemKeys));
                    params.push_back(ArrayLiteral(ledger.deltas));
                    params.push_back(ArrayLiteral(ledger.balances));
                    params.push_back(std::to_string(nowMs));
                }
                if (diff.bestChanged) {
                    parts |= kWriteBest;
                    params.push_back(std::to_string(after.best.floor));
                    params.push_back(std::to_string(after.best.reachedAtMs));
                }
                pqxx::nontransaction tx(db);
                const std::string statement = WritePlayerName(parts);
                BeforeStatement(statement.c_str());
                auto result = tx.exec_prepared(statement, pqxx::prepare::make_dynamic_params(params));
                if (parts != 0 && result.empty()) {
                    Forget(accountId);
                    throw ServiceError(EServiceError::NotFound, "not_found", "no such player");
                }
                const std::int64_t rows = parts == 0 ? static_cast<std::int64_t>(result.affected_rows())
                                                     : result[0][0].as<std::int64_t>();
                if (rows == 0) { // changed meanwhile: read again
                    Forget(accountId);
                    continue;
                }
                const std::int64_t written = cached->version + 1;
                Remember(accountId, std::make_shared<const CachedPlayer>(CachedPlayer{after, written}));
                PlayerTransactionResult outcome;
                outcome.bestChanged = diff.bestChanged;
                outcome.best = after.best;
                if (diff.bestChanged) outcome.profile = {result[0][1].as<std::string>(), result[0][2].as<std::string>()};
                return outcome;
            }
            throw ServiceError(EServiceError::Unavailable, "store_busy", "player state kept changing");
        },
        eventKey, accountId);
}

std::vector<ScoreRow> PostgresStore::LoadScores(std::int64_t afterSeq) {
    return WithConnection([&](pqxx::connection& db) {
        pqxx::nontransaction tx(db);
        std::vector<ScoreRow> rows;
        for (const auto& row : ExecPrepared(tx, "load_scores", afterSeq)) {
            ScoreRow s;
            s.accountId = row[0].as<std::int64_t>();
            s.best.floor = row[1].as<std::int32_t>();
            s.best.reachedAtMs = row[2].as<std::int64_t>();
            s.changeSeq = row[3].as<std::int64_t>();
            s.profile = {row[4].as<std::string>(), row[5].as<std::string>()};
            rows.push_back(std::move(s));
        }
        return rows;
    });
}

std::vector<LedgerEntry> PostgresStore::LoadLedger(AccountId accountId) {
    return WithConnection([&](pqxx::connection& db) {
        pqxx::nontransaction tx(db);
        std::vector<LedgerEntry> entries;
        for (const auto& row : ExecPrepared(tx, "load_ledger", accountId)) {
            entries.push_back({accountId, row[0].as<std::string>(), row[1].as<std::int32_t>(),
                               row[2].as<std::int64_t>(), row[3].as<std::int64_t>(),
                               row[4].as<std::int64_t>()});
        }
        return entries;
    });
}

std::int64_t PostgresStore::CountAccounts() {
    return WithConnection([](pqxx::connection& db) {
        pqxx::nontransaction tx(db);
        return ExecPrepared(tx, "count_accounts")[0][0].as<std::int64_t>();
    });
}

#if defined(FB_STORE_FAULTS)
void PostgresStore::SetFaultHook(StoreFaultHook hook) {
    std::lock_guard lock(_faultMutex);
    _faultHook = std::move(hook);
}
#endif

} // namespace GameServer

// ---------------------------------------------------------------------------------------------------
// Operators: rare calls, so plain parameterised statements rather than prepared ones.
// ---------------------------------------------------------------------------------------------------

namespace GameServer {

std::int64_t PostgresStore::CountTokens(std::int64_t nowMs) {
    return WithConnection([&](pqxx::connection& db) {
        pqxx::nontransaction tx(db);
        return ExecParams(tx, "SELECT COUNT(*) FROM tokens WHERE expires_at > $1", nowMs)[0][0].as<std::int64_t>();
    });
}

std::vector<AccountId> PostgresStore::ListAccounts(AccountId afterId, std::size_t limit) {
    return WithConnection([&](pqxx::connection& db) {
        pqxx::nontransaction tx(db);
        std::vector<AccountId> ids;
        for (const auto& row : ExecParams(tx, "SELECT id FROM accounts WHERE id > $1 ORDER BY id LIMIT $2",
                                              afterId, static_cast<std::int64_t>(limit))) {
            ids.push_back(row[0].as<AccountId>());
        }
        return ids;
    });
}

bool PostgresStore::IsSuspended(AccountId accountId) {
    return WithConnection([&](pqxx::connection& db) {
        pqxx::nontransaction tx(db);
        return !ExecParams(tx, "SELECT 1 FROM suspensions WHERE account_id = $1", accountId).empty();
    });
}

bool PostgresStore::SetSuspended(AccountId accountId, bool suspended, const std::string& reason,
                                 std::int64_t atMs) {
    return WithConnection([&](pqxx::connection& db) {
        pqxx::work tx(db);
        if (ExecParams(tx, "SELECT 1 FROM accounts WHERE id = $1", accountId).empty()) return false;
        if (suspended) {
            ExecParams(tx, "INSERT INTO suspensions (account_id, reason, at) VALUES ($1, $2, $3) "
                           "ON CONFLICT (account_id) DO UPDATE SET reason = excluded.reason, at = excluded.at",
                           accountId, reason, atMs);
            ExecParams(tx, "DELETE FROM tokens WHERE account_id = $1", accountId);
        } else {
            ExecParams(tx, "DELETE FROM suspensions WHERE account_id = $1", accountId);
        }
        tx.commit();
        return true;
    });
}

std::int64_t PostgresStore::RevokeTokens(AccountId accountId) {
    return WithConnection([&](pqxx::connection& db) {
        pqxx::nontransaction tx(db);
        return static_cast<std::int64_t>(
            ExecParams(tx, "DELETE FROM tokens WHERE account_id = $1", accountId).affected_rows());
    });
}

std::int64_t PostgresStore::TrimTokens(AccountId accountId, const std::string& newestHash, std::size_t keep) {
    return WithConnection([&](pqxx::connection& db) {
        pqxx::nontransaction tx(db);
        return static_cast<std::int64_t>(
            tx.exec_params("DELETE FROM tokens WHERE account_id = $1 AND token_hash <> $2 AND token_hash NOT IN "
                           "(SELECT token_hash FROM tokens WHERE account_id = $1 AND token_hash <> $2 "
                           "ORDER BY expires_at DESC, token_hash LIMIT $3)",
                           accountId, newestHash, static_cast<std::int64_t>(keep == 0 ? 0 : keep - 1))
                .affected_rows());
    });
}

bool PostgresStore::RemoveScore(AccountId accountId) {
    return WithConnection([&](pqxx::connection& db) {
        pqxx::work tx(db);
        const auto result = ExecParams(tx, "UPDATE scores SET floor = 0, change_seq = nextval('score_change_seq') "
                                           "WHERE account_id = $1 AND floor > 0",
                                           accountId);
        // Nodes holding the player's state read it afresh, best floor included.
        ExecParams(tx, "UPDATE players SET version = version + 1 WHERE account_id = $1", accountId);
        tx.commit();
        return result.affected_rows() > 0;
    });
}

} // namespace GameServer
