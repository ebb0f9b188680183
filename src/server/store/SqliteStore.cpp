// SQLite implementation of the store.
//
// Sections, each a file of its own:
//   SqliteStatements.h   the SQL texts
//   SqliteConnection.h   a connection and its statement cache; the Read and Write wrappers
//   SqliteRows.cpp       binding rows into statements and reading them back
//   SqliteWriter.cpp     the batching writer thread
//   SqliteMaintenance.cpp  checkpoints and the operators' calls
//   SqliteStore.cpp      (this file) opening the store, migrations, sign-in and player transactions
#include "server/store/SqliteStore.h"

#include "server/store/Migrations.h"
#include "server/store/SqliteConnection.h"
#include "server/store/SqliteRows.h"

#include <sqlite3.h>

namespace GameServer {

using namespace SqliteSql;
using namespace SqliteRows;

namespace {

// SQLite counts every allocation under one process-wide lock unless told otherwise before it starts;
// the writer allocates on every statement and nothing here reads the counts. Once SQLite has started
// (another library opened a database first) the call is refused and changes nothing.
void StopMemoryCounting() {
    // The initialiser of a function's static runs once per process, however many stores are
    // constructed and from whichever threads.
    [[maybe_unused]] static const int once = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Store
// ---------------------------------------------------------------------------------------------------

SqliteStore::SqliteStore(SqliteOptions options) : _options(std::move(options)) {
    // SQLite gives each connection its own private database for an empty path or for :memory:, so
    // pooled connections would not see one another's data. The check refuses every path that
    // starts with a colon.
    if (_options.path.empty() || _options.path.front() == ':') {
        throw ServiceError(EServiceError::Internal, "config", "sqlite needs a database file path");
    }
    // The comparison is exact, so lower-case spellings are refused too.
    if (_options.synchronous != "OFF" && _options.synchronous != "NORMAL" && _options.synchronous != "FULL") {
        throw ServiceError(EServiceError::Internal, "config",
                           "sqlite synchronous must be OFF, NORMAL or FULL");
    }
    // A pool of zero would leave the reads without a connection, so it is raised to one.
    if (_options.poolSize == 0) _options.poolSize = 1;
    StopMemoryCounting();
    _pool = std::make_unique<ConnectionPool<Connection>>(_options.poolSize, [this] {
        // Failures to open a connection are turned into the service's error type here, inside the
        // factory given to the pool.
        try {
            return std::make_unique<Connection>(_options);
        } catch (const SQLite::Exception& e) {
            throw StoreFault(e);
        }
    });
    _writerThread = std::thread([this] { WriteLoop(); });
}

// Stops the writer first and the checkpoint thread second, each with its own mutex, flag and
// condition variable. Both are joined before the members they use are destroyed.
SqliteStore::~SqliteStore() {
    {
        // The flag is set under the mutex so that a thread about to wait cannot check the old
        // value and then miss the notification.
        std::lock_guard lock(_queueMutex);
        _writerStopping = true;
    }
    _writerWake.notify_all();
    if (_writerThread.joinable()) _writerThread.join();
    {
        std::lock_guard lock(_checkpointMutex);
        _stopping = true;
    }
    _checkpointWake.notify_all();
    // The checkpoint thread is started by Migrate, so a store that was never migrated has none,
    // and joining it would throw.
    if (_checkpointer.joinable()) _checkpointer.join();
}

// Can be run at each start: it reads the highest recorded version and applies only the migrations
// above it. Each one is recorded right after its SQL has run, so a migration whose SQL fails is
// not marked as applied.
void SqliteStore::Migrate() {
    Write(
        [](Connection& c) {
            c.db.exec("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, "
                      "description TEXT NOT NULL, applied_at INTEGER NOT NULL)");
            // A new database has an empty table, for which COALESCE gives 0, so migrations
            // numbered from 1 upwards all run.
            SQLite::Statement current(c.db, "SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
            current.executeStep();
            const int version = current.getColumn(0).getInt();
            current.reset(); // a statement still stepping would keep a migration from dropping an index
            for (const Migration& m : SqliteMigrations()) {
                // With version 3 recorded, entries 1 to 3 are skipped and 4 onwards run. The
                // version is read once before the loop, so the list itself must be in the order in
                // which the migrations are to be applied.
                if (m.version <= version) continue;
                c.db.exec(m.sql);
                SQLite::Statement mark(c.db,
                                       "INSERT INTO schema_migrations (version, description, applied_at) "
                                       "VALUES (?, ?, strftime('%s', 'now'))");
                mark.bind(1, m.version);
                mark.bind(2, m.description);
                mark.exec();
            }
        },
        {}, 0, true);
    // The checkpoint thread starts once the schema is in place. The test lets Migrate be called
    // again: assigning to a thread that is still joinable would end the process.
    if (!_checkpointer.joinable()) _checkpointer = std::thread([this] { CheckpointLoop(); });
}

// The table is created by Migrate, so on a new database this fails until the first migration has
// run.
int SqliteStore::SchemaVersion() {
    return Read([](Connection& c) {
        SQLite::Statement s(c.db, "SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
        s.executeStep();
        return s.getColumn(0).getInt();
    });
}

void SqliteStore::Ping() {
    Read([](Connection& c) { c.db.exec("SELECT 1"); });
}

void SqliteStore::ProbeWrite(std::int64_t nowMs) {
    Write([&](Connection& c) {
        auto& s = c.Use(kProbeWrite);
        s.bind(1, nowMs);
        s.exec();
    });
}

// Signs in a known device or creates an account for a new one; the flag in the result tells which.
// The lookup and the inserts share one Write, so the answer of the lookup still holds when the
// device row is added.
SignInResult SqliteStore::SignInDevice(const std::string& deviceHash, const NewAccount& seed,
                                       const TokenGrant& token) {
    return Write([&](Connection& c) {
        if (auto existing = FindOne(c, kFindDevice, deviceHash)) {
            auto& country = c.Use(kUpdateCountry);
            country.bind(1, seed.country);
            country.bind(2, static_cast<std::int64_t>(*existing));
            country.bind(3, seed.country);
            // exec returns the number of changed rows, which is 0 when the country is the same.
            // Only a real change renumbers the score, which makes LoadScores return it with the
            // new country.
            if (country.exec() > 0) {
                auto& touch = c.Use(kTouchScore);
                touch.bind(1, static_cast<std::int64_t>(*existing));
                touch.exec();
            }
            InsertToken(c, *existing, token);
            return SignInResult{*existing, false};
        }
        // The account has to exist first, because the device and token rows both carry its id.
        const AccountId id = CreateAccount(c, seed);
        auto& device = c.Use(kInsertDevice);
        device.bind(1, deviceHash);
        device.bind(2, static_cast<std::int64_t>(id));
        device.exec();
        InsertToken(c, id, token);
        return SignInResult{id, true};
    });
}

std::optional<AccountId> SqliteStore::FindIdentity(std::string_view provider, std::string_view subject) {
    return Read([&](Connection& c) { return FindOne(c, kFindIdentity, provider, subject); });
}

// Looks the identity up again inside the write, because it may have been added since an earlier
// FindIdentity. Then the existing account just gets the token, and unlike SignInDevice its country
// stays as it is.
SignInResult SqliteStore::CreateIdentityAccount(std::string_view provider, std::string_view subject,
                                                const NewAccount& seed, const TokenGrant& token) {
    return Write([&](Connection& c) {
        if (auto existing = FindOne(c, kFindIdentity, provider, subject)) {
            InsertToken(c, *existing, token);
            return SignInResult{*existing, false};
        }
        const AccountId id = CreateAccount(c, seed);
        auto& identity = c.Use(kInsertIdentity);
        identity.bind(1, std::string(provider));
        identity.bind(2, std::string(subject));
        identity.bind(3, static_cast<std::int64_t>(id));
        identity.exec();
        InsertToken(c, id, token);
        return SignInResult{id, true};
    });
}

// The order of the checks decides the answer. An identity that is already linked is settled first:
// to the same account it counts as Linked, so repeating the call does no harm, and to another
// account it is IdentityTaken. Only then are the account and its provider examined.
ELinkResult SqliteStore::LinkIdentity(std::string_view provider, std::string_view subject,
                                      AccountId accountId) {
    return Write([&](Connection& c) {
        if (auto owner = FindOne(c, kFindIdentity, provider, subject)) {
            return *owner == accountId ? ELinkResult::Linked : ELinkResult::IdentityTaken;
        }
        auto& exists = c.Use(kAccountExists);
        exists.bind(1, static_cast<std::int64_t>(accountId));
        if (!exists.executeStep()) return ELinkResult::AccountNotFound;
        // The identity itself is known to be free at this point, so a row found here belongs to a
        // different subject of the same provider. An account holds at most one identity per
        // provider through this path.
        auto& taken = c.Use(kAccountHasProvider);
        taken.bind(1, static_cast<std::int64_t>(accountId));
        taken.bind(2, std::string(provider));
        if (taken.executeStep()) return ELinkResult::ProviderTaken;
        auto& identity = c.Use(kInsertIdentity);
        identity.bind(1, std::string(provider));
        identity.bind(2, std::string(subject));
        identity.bind(3, static_cast<std::int64_t>(accountId));
        identity.exec();
        return ELinkResult::Linked;
    });
}

void SqliteStore::StoreToken(AccountId accountId, const TokenGrant& token) {
    Write([&](Connection& c) {
        auto& exists = c.Use(kAccountExists);
        exists.bind(1, static_cast<std::int64_t>(accountId));
        // A missing account is reported as an internal error that names the id, before the insert
        // is attempted.
        if (!exists.executeStep()) {
            throw ServiceError(EServiceError::Internal, "internal",
                               "a token for account " + std::to_string(accountId) + ", which does not exist");
        }
        InsertToken(c, accountId, token);
    });
}

// Takes a connection from the pool directly instead of going through Read, so it has to translate
// SQLite errors itself. Expiry is not judged here: an expired token that has not been purged is
// still returned, and the caller has to compare the time in the record.
std::optional<TokenRecord> SqliteStore::FindToken(const std::string& hash) {
    auto lease = _pool->Acquire();
    try {
        auto& s = lease->Use(kFindToken);
        s.bind(1, hash);
        if (!s.executeStep()) return std::nullopt;
        // The columns are copied out before the reset, after which the row can no longer be read.
        TokenRecord record{s.getColumn(0).getInt64(), s.getColumn(1).getInt64()};
        s.reset();
        return record;
    } catch (const SQLite::Exception& e) {
        throw StoreFault(e);
    }
}

// Removes tokens whose expiry is at or before nowMs, across all accounts.
void SqliteStore::PurgeExpiredTokens(std::int64_t nowMs) {
    Write([&](Connection& c) {
        auto& s = c.Use(kPurgeTokens);
        s.bind(1, static_cast<std::int64_t>(nowMs));
        s.exec();
    });
}

std::optional<PlayerProfile> SqliteStore::LoadProfile(AccountId accountId) {
    // The return type is spelled out because the two return statements have different types, from
    // which a lambda cannot deduce one.
    return Read([&](Connection& c) -> std::optional<PlayerProfile> {
        auto& s = c.Use(kLoadProfile);
        s.bind(1, static_cast<std::int64_t>(accountId));
        if (!s.executeStep()) return std::nullopt;
        return PlayerProfile{s.getColumn(0).getString(), s.getColumn(1).getString()};
    });
}

void SqliteStore::UpdateDisplayName(AccountId accountId, const std::string& displayName) {
    // An empty name leaves the stored one as it is; it does not bring back the default name.
    if (displayName.empty()) return;
    Write([&](Connection& c) {
        auto& s = c.Use(kUpdateName);
        s.bind(1, displayName);
        s.bind(2, static_cast<std::int64_t>(accountId));
        // An unknown account changes no row and skips the touch. Setting the same name again still
        // counts as a change, because kUpdateName does not compare, so the score is renumbered
        // then too.
        if (s.exec() > 0) {
            auto& touch = c.Use(kTouchScore);
            touch.bind(1, static_cast<std::int64_t>(accountId));
            touch.exec();
        }
    });
}

// Loads the player, lets the body edit the state, and stores what differs. In read-only mode the
// body runs on a loaded copy as well, but its edits are dropped and the result is empty.
PlayerTransactionResult SqliteStore::RunPlayerTransaction(AccountId accountId, std::string_view eventKey,
                                                          std::int64_t nowMs, bool readOnly,
                                                          const std::function<void(PlayerState&)>& body) {
    if (readOnly) {
        return Read([&](Connection& c) {
            PlayerState state = LoadPlayer(c, accountId);
            body(state);
            return PlayerTransactionResult{};
        });
    }
    return Write(
        [&](Connection& c) {
            // The untouched copy is what WriteChanges compares against. Nothing is written until
            // the body has returned, so a body that throws leaves no partial change behind.
            const PlayerState before = LoadPlayer(c, accountId);
            PlayerState after = before;
            body(after);
            // WriteChanges takes the id for its rows from the new state, so a changed id would
            // write this player's data to another account.
            if (after.accountId != accountId)
                throw ServiceError(EServiceError::Internal, "internal", "account changed");
            return WriteChanges(c, before, after, eventKey, nowMs);
        },
        eventKey, accountId);
}

// Passing 0 returns every score, since change numbers start at 1. Rows with floor 0, left by
// kUnrank, are included, so the caller learns that those players have dropped out.
std::vector<ScoreRow> SqliteStore::LoadScores(std::int64_t afterSeq) {
    return Read([&](Connection& c) {
        std::vector<ScoreRow> rows;
        auto& s = c.Use(kLoadScores);
        s.bind(1, static_cast<std::int64_t>(afterSeq));
        while (s.executeStep()) {
            ScoreRow row;
            row.accountId = s.getColumn(0).getInt64();
            row.best.floor = s.getColumn(1).getInt();
            row.best.reachedAtMs = s.getColumn(2).getInt64();
            row.changeSeq = s.getColumn(3).getInt64();
            row.profile = {s.getColumn(4).getString(), s.getColumn(5).getString()};
            rows.push_back(std::move(row));
        }
        return rows;
    });
}

std::vector<LedgerEntry> SqliteStore::LoadLedger(AccountId accountId) {
    return Read([&](Connection& c) {
        std::vector<LedgerEntry> entries;
        auto& s = c.Use(kLoadLedger);
        s.bind(1, static_cast<std::int64_t>(accountId));
        while (s.executeStep()) {
            // The query does not select the account id, so it is filled in from the argument. The
            // other values follow the column order of kLoadLedger.
            entries.push_back({accountId, s.getColumn(0).getString(), s.getColumn(1).getInt(),
                               s.getColumn(2).getInt64(), s.getColumn(3).getInt64(),
                               s.getColumn(4).getInt64()});
        }
        return entries;
    });
}

std::int64_t SqliteStore::CountAccounts() {
    return Read([](Connection& c) {
        auto& s = c.Use(kCountAccounts);
        // COUNT yields exactly one row even for an empty table, so the result of the step needs no
        // check.
        s.executeStep();
        return s.getColumn(0).getInt64();
    });
}

#if defined(FB_STORE_FAULTS)
// The hook is replaced under its own mutex, separate from the one that guards the write queue.
void SqliteStore::SetFaultHook(StoreFaultHook hook) {
    std::lock_guard lock(_faultMutex);
    _faultHook = std::move(hook);
}

// The count holds only for the moment the lock is held; the queue may have changed by the time the
// caller looks at it.
std::size_t SqliteStore::QueuedWrites() {
    std::lock_guard lock(_queueMutex);
    return _queue.size();
}
#endif

} // namespace GameServer
