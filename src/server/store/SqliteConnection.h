// A connection of the SQLite store with its cache of prepared statements, and the store's read and write
// wrappers that every part of the store runs its statements through.
#pragma once

#include "server/ServiceError.h"
#include "server/store/BufferedLogVfs.h"
#include "server/store/SqliteStatements.h"
#include "server/store/SqliteStore.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <map>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace GameServer {

struct SqliteStore::Connection {
    SQLite::Database db;
    std::unordered_map<const char*, std::unique_ptr<SQLite::Statement>> statements;

    // The writer keeps a larger page cache: it alone walks every table's indexes on each write. It alone
    // writes the log, through the VFS that gathers a commit's frames into one write.
    Connection(const SqliteOptions& options, bool writer = false)
        : db(options.path.c_str(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX, 5000,
             writer ? BufferedLogVfs() : nullptr) {
        db.exec("PRAGMA journal_mode = WAL");
        db.exec("PRAGMA synchronous = " + options.synchronous);
        // The writer checks what a row refers to itself (accounts are never deleted, and every write names
        // an account it found or made), so SQLite's checks are off there: with them on, every insert that
        // refers to an account keeps a statement journal of the pages it changes.
        db.exec(writer ? "PRAGMA foreign_keys = OFF" : "PRAGMA foreign_keys = ON");
        db.exec(writer ? "PRAGMA cache_size = -8000" : "PRAGMA cache_size = -4000");
        // A savepoint's undo records stay in memory instead of spilling into a temporary file.
        db.exec("PRAGMA temp_store = MEMORY");
        // Checkpoints are the checkpointer thread's; the writer runs SQLite's own only while that thread
        // is not running (see OnLogCommit).
        db.exec("PRAGMA wal_autocheckpoint = 0");
        // A log that grew long in a burst is cut back when it starts afresh, not kept at its longest.
        if (writer) db.exec("PRAGMA journal_size_limit = " + std::to_string(options.logKeepBytes));
    }

#if defined(FB_STORE_FAULTS)
    // Set while a write job runs with a fault hook installed.
    const StoreFaultHook* faultHook = nullptr;
    StoreStatement faultPoint;

    void BeforeStatement(std::string_view sql) {
        if (!faultHook) return;
        ++faultPoint.number;
        faultPoint.sql = sql;
        faultPoint.sqlite = db.getHandle();
        if ((*faultHook)(faultPoint) == EStoreFault::Fail) {
            throw SQLite::Exception("injected fault before: " + std::string(sql), SQLITE_IOERR);
        }
    }
#endif

    // A cached prepared statement, reset and with its bindings cleared.
    SQLite::Statement& Use(const char* sql) {
#if defined(FB_STORE_FAULTS)
        BeforeStatement(sql);
#endif
        auto& slot = statements[sql];
        if (!slot) {
            slot = std::make_unique<SQLite::Statement>(db, sql);
        } else {
            slot->reset();
            slot->clearBindings();
        }
        return *slot;
    }

    // A cached multi-row insert of `rows` rows, found without building its text again.
    SQLite::Statement& UseRows(const char* singleRow, std::size_t rows) {
        auto& slot = built[{singleRow, rows}];
        if (!slot) {
            slot = std::make_unique<SQLite::Statement>(db, SqliteSql::MultiRowInsert(singleRow, rows));
        } else {
            slot->reset();
            slot->clearBindings();
        }
#if defined(FB_STORE_FAULTS)
        BeforeStatement(slot->getQuery());
#endif
        return *slot;
    }

    // A read's BEGIN or COMMIT, prepared once: as text it would be parsed again on every read.
    void Control(std::unique_ptr<SQLite::Statement>& slot, const char* sql) {
        if (!slot) {
            slot = std::make_unique<SQLite::Statement>(db, sql);
        } else {
            slot->tryReset();
        }
        slot->exec();
        slot->tryReset();
    }
    std::unique_ptr<SQLite::Statement> begin, commit;

    // Ends every statement still stepping, so COMMIT and ROLLBACK never meet one in progress.
    void ResetAll() noexcept {
        for (auto& [sql, statement] : statements)
            statement->tryReset();
        for (auto& [sql, statement] : built)
            statement->tryReset();
    }

private:
    std::map<std::pair<const char*, std::size_t>, std::unique_ptr<SQLite::Statement>> built;
};

// A store failure as the service reports it: busy, I/O and full-disk errors are the store being
// unavailable, anything else is a fault of ours.
ServiceError StoreFault(const SQLite::Exception& e);

template <typename Fn> auto SqliteStore::Read(Fn&& fn) {
    auto lease = _pool->Acquire();
    try {
        lease->Control(lease->begin, "BEGIN");
        if constexpr (std::is_void_v<decltype(fn(*lease))>) {
            fn(*lease);
            lease->ResetAll();
            lease->Control(lease->commit, "COMMIT");
        } else {
            auto result = fn(*lease);
            lease->ResetAll();
            lease->Control(lease->commit, "COMMIT");
            return result;
        }
    } catch (const SQLite::Exception& e) {
        lease->ResetAll();
        lease->db.tryExec("ROLLBACK");
        throw StoreFault(e);
    } catch (...) {
        lease->ResetAll();
        lease->db.tryExec("ROLLBACK");
        throw;
    }
}

template <typename Fn>
auto SqliteStore::Write(Fn&& fn, std::string_view label, AccountId account, bool savepoint) {
    using Result = decltype(fn(std::declval<Connection&>()));
    if constexpr (std::is_void_v<Result>) {
        WriteJob job;
        job.label = label;
        job.account = account;
        job.savepoint = savepoint;
        job.run = [&](Connection& c) { fn(c); };
        Submit(job);
        if (job.error) std::rethrow_exception(job.error);
    } else {
        std::optional<Result> result;
        WriteJob job;
        job.label = label;
        job.account = account;
        job.savepoint = savepoint;
        job.run = [&](Connection& c) { result.emplace(fn(c)); };
        Submit(job);
        if (job.error) std::rethrow_exception(job.error);
        return std::move(*result);
    }
}

} // namespace GameServer
