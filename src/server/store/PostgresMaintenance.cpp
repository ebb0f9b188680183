// The PostgreSQL store's maintenance: migrations, health, and the operators' calls.
#include "server/store/Migrations.h"
#include "server/store/PostgresPool.h"
#include "server/store/PostgresStatements.h"

namespace GameServer {

using namespace Postgres;

// All pending migrations run in one transaction, so they commit together or leave the schema as it
// was. It takes its connection from the pool directly rather than through WithConnection, and so
// translates the errors itself.
void PostgresStore::Migrate() {
    auto lease = _pool->Acquire();
    try {
        pqxx::work tx(lease->db);
        // A migration of a large table may take long; waiting for another node's migration too.
        tx.exec("SET LOCAL statement_timeout = 0");
        // Both settings are LOCAL: they end with this transaction, and the pooled connection
        // returns to its session's limits.
        tx.exec("SET LOCAL lock_timeout = 0");
        // Taken before the version is read and held until the transaction ends. A second node
        // starting at the same time waits here, then reads the version the first one committed and
        // finds nothing left to apply.
        tx.exec("SELECT pg_advisory_xact_lock(" + std::to_string(kMigrationLock) + ")");
        tx.exec("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, "
                "description TEXT NOT NULL, applied_at TIMESTAMPTZ NOT NULL DEFAULT now())");
        // MAX over an empty table is null; COALESCE turns that into 0, so a new database gets
        // every migration from version 1 on.
        const int version =
            tx.exec("SELECT COALESCE(MAX(version), 0) FROM schema_migrations")[0][0].as<int>();
        for (const Migration& m : PostgresMigrations()) {
            // Only the highest recorded version counts. With 1 and 3 recorded, a migration 2 added
            // later would be skipped, so a new one needs a number above all others.
            if (m.version <= version) continue;
            // Run without parameters because the text may hold several statements, which
            // PostgreSQL refuses in a parameterised call. Being inside a transaction, it cannot
            // use commands such as CREATE INDEX CONCURRENTLY.
            tx.exec(m.sql);
            tx.exec_params("INSERT INTO schema_migrations (version, description) VALUES ($1, $2)", m.version,
                           std::string(m.description));
        }
        tx.commit();
    } catch (const pqxx::broken_connection& e) {
        // A lost connection is reported as Unavailable, while a statement the database refused is
        // Internal, since trying again would meet the same error.
        lease.MarkBroken();
        throw ServiceError(EServiceError::Unavailable, "store_unavailable",
                           std::string("postgresql: ") + e.what());
    } catch (const pqxx::sql_error& e) {
        // The transaction object is already destroyed here, so its changes are rolled back before
        // the error goes on.
        throw ServiceError(EServiceError::Internal, "internal",
                           std::string("postgresql migration: ") + e.what());
    }
}

// Gives 0 for an empty table, but throws if schema_migrations does not exist yet, so Migrate has
// to come first.
int PostgresStore::SchemaVersion() {
    return WithConnection([](pqxx::connection& db) {
        pqxx::nontransaction tx(db);
        return tx.exec("SELECT COALESCE(MAX(version), 0) FROM schema_migrations")[0][0].as<int>();
    });
}

// Touches no table, so it works before any migration; failure shows as an exception, and the 0
// returned means nothing.
void PostgresStore::Ping() {
    WithConnection([](pqxx::connection& db) {
        pqxx::nontransaction tx(db);
        tx.exec("SELECT 1");
        return 0;
    });
}

void PostgresStore::ProbeWrite(std::int64_t nowMs) {
    WithConnection([&](pqxx::connection& db) {
        pqxx::nontransaction tx(db);
        ExecPrepared(tx, "probe_write", nowMs);
        return 0;
    });
}

// ---------------------------------------------------------------------------------------------------
// Operators
// ---------------------------------------------------------------------------------------------------

std::int64_t PostgresStore::CountTokens(std::int64_t nowMs) {
    return WithConnection([&](pqxx::connection& db) {
        pqxx::nontransaction tx(db);
        return ExecPrepared(tx, "count_live_tokens", nowMs)[0][0].as<std::int64_t>();
    });
}

std::vector<AccountId> PostgresStore::ListAccounts(AccountId afterId, std::size_t limit) {
    return WithConnection([&](pqxx::connection& db) {
        pqxx::nontransaction tx(db);
        std::vector<AccountId> ids;
        // The limit is cast because PostgreSQL has no unsigned 64-bit integer to bind it to.
        for (const auto& row : ExecPrepared(tx, "list_accounts", afterId, static_cast<std::int64_t>(limit))) {
            ids.push_back(row[0].as<AccountId>());
        }
        return ids;
    });
}

bool PostgresStore::IsSuspended(AccountId accountId) {
    return WithConnection([&](pqxx::connection& db) {
        pqxx::nontransaction tx(db);
        // The presence of a row is the whole answer; its columns are not read.
        return !ExecPrepared(tx, "is_suspended", accountId).empty();
    });
}

bool PostgresStore::SetSuspended(AccountId accountId, bool suspended, const std::string& reason,
                                 std::int64_t atMs) {
    return WithConnection([&](pqxx::connection& db) {
        pqxx::work tx(db);
        // Returning without a commit rolls back, and nothing was written yet. False therefore
        // means an unknown account, not one that was already in the wanted state.
        if (ExecPrepared(tx, "account_exists", accountId).empty()) return false;
        if (suspended) {
            // These three commit together, so no node can see the count move while the old tokens
            // still stand.
            ExecPrepared(tx, "suspend", accountId, reason, atMs);
            ExecPrepared(tx, "revoke_tokens", accountId);
            // Every node drops the tokens it has checked when this count moves.
            ExecPrepared(tx, "count_sign_out");
        } else {
            // Tokens revoked by the suspension are not brought back.
            ExecPrepared(tx, "unsuspend", accountId);
        }
        tx.commit();
        return true;
    });
}

std::int64_t PostgresStore::RevokeTokens(AccountId accountId) {
    return WithConnection([&](pqxx::connection& db) {
        pqxx::work tx(db);
        const auto revoked = ExecPrepared(tx, "revoke_tokens", accountId).affected_rows();
        // Moves even when no token was revoked; the result still reports 0 then.
        ExecPrepared(tx, "count_sign_out");
        tx.commit();
        return static_cast<std::int64_t>(revoked);
    });
}

std::int64_t PostgresStore::SignOutCount() {
    return WithConnection([](pqxx::connection& db) {
        pqxx::nontransaction tx(db);
        const pqxx::result row = ExecPrepared(tx, "sign_out_count");
        // A missing counter row reads as 0.
        return row.empty() ? std::int64_t{0} : row[0][0].as<std::int64_t>();
    });
}

std::int64_t PostgresStore::TrimTokens(AccountId accountId, const std::string& newestHash, std::size_t keep) {
    return WithConnection([&](pqxx::connection& db) {
        pqxx::nontransaction tx(db);
        // The newest token is passed by its hash and takes one of the places, so keep = 5 passes
        // 4. The test for 0 stops the unsigned subtraction from wrapping to a huge number.
        return static_cast<std::int64_t>(ExecPrepared(tx, "trim_tokens", accountId, newestHash,
                                                      static_cast<std::int64_t>(keep == 0 ? 0 : keep - 1))
                                             .affected_rows());
    });
}

bool PostgresStore::RemoveScore(AccountId accountId) {
    return WithConnection([&](pqxx::connection& db) {
        pqxx::work tx(db);
        // Kept for the answer, which tells whether a score was removed; the version is bumped
        // either way, in the same transaction.
        const auto result = ExecPrepared(tx, "remove_score", accountId);
        // Nodes holding the player's state read it afresh, best floor included.
        ExecPrepared(tx, "bump_player_version", accountId);
        tx.commit();
        return result.affected_rows() > 0;
    });
}

} // namespace GameServer
