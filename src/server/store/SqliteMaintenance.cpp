// Upkeep of the SQLite store: the checkpointer that copies the log back into the database, and the
// operators' calls (suspensions, token revocation and trimming, leaderboard removal).
#include "server/store/SqliteConnection.h"

#include <chrono>

namespace GameServer {

using namespace SqliteSql;

// ---------------------------------------------------------------------------------------------------
// Checkpoints
// ---------------------------------------------------------------------------------------------------

// Copies the log back into the database file while writes go on (PASSIVE never waits for the writer or
// readers). A log that keeps growing is only ever copied up to what was written meanwhile, so once it is
// long the writer is held between two batches for a last, short round that empties it (RESTART); the
// writer then starts the log afresh at its beginning. The rounds before that shrink what is left for
// the held one, which is all that requests wait for.
void SqliteStore::CheckpointLoop() {
    constexpr auto kEvery = std::chrono::milliseconds(50);
    constexpr int kShrinkingRounds = 4;
    constexpr auto kShortRound = std::chrono::milliseconds(3);
    // A hold is as long as the round before it, which stays long while the disk cannot keep up (a burst
    // of sign-ins writes a few index pages each): the log may then grow to 1 GB of 4 KB pages, as
    // PostgreSQL's does by default, before the writer is held regardless.
    constexpr int kPatientLog = 16;
    struct Running {
        std::atomic<bool>& flag;
        ~Running() { flag = false; }
    } running{_checkpointerRunning};
    try {
        SQLite::Database db(_options.path, SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX, 100);
        // The checkpoint's syncs follow this connection's setting, so it must be the store's.
        db.exec("PRAGMA synchronous = " + _options.synchronous);
        sqlite3* handle = db.getHandle();
        _checkpointerRunning = true;
        // Pages a partial checkpoint copied are synced only when a checkpoint completes; syncing them
        // beforehand leaves the held round only its own.
        sqlite3_file* file = nullptr;
        if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK)
            file = nullptr;
        auto syncDatabase = [&] {
            if (file && file->pMethods && _options.synchronous != "OFF")
                file->pMethods->xSync(file, SQLITE_SYNC_NORMAL);
        };
        int copied = 0;
        auto passive = [&] {
            int logFrames = 0;
            copied = 0;
            if (sqlite3_wal_checkpoint_v2(handle, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied) !=
                SQLITE_OK)
                return 0;
            return logFrames;
        };
        // A log copied back whole and not written to for a while is emptied to nothing, which gives its
        // disk back: the writer is held for it, which costs nothing while nobody writes.
        int lastFrames = -1;
        auto quietSince = std::chrono::steady_clock::now();
        auto emptyWhenQuiet = [&](int logFrames) {
            const auto now = std::chrono::steady_clock::now();
            if (logFrames != lastFrames || copied < logFrames) {
                lastFrames = logFrames;
                quietSince = now;
                return;
            }
            if (logFrames == 0 || now - quietSince < _options.quietLog) return;
            HoldWriter();
            struct Release {
                SqliteStore& store;
                ~Release() { store.ReleaseWriter(); }
            } release{*this};
            if (sqlite3_wal_checkpoint_v2(handle, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) ==
                SQLITE_OK) {
                lastFrames = 0;
                _logFrames = 0;
            }
        };
        std::unique_lock lock(_checkpointMutex);
        while (!_checkpointWake.wait_for(lock, kEvery, [&] { return _stopping; })) {
            lock.unlock();
            const int logFrames = passive();
            emptyWhenQuiet(logFrames);
            if (logFrames >= _options.checkpointRestartFrames) {
                bool shortRound = false;
                auto previous = std::chrono::steady_clock::duration::max();
                for (int round = 0; round < kShrinkingRounds && !shortRound; ++round) {
                    const auto start = std::chrono::steady_clock::now();
                    passive();
                    syncDatabase();
                    const auto took = std::chrono::steady_clock::now() - start;
                    shortRound = took < kShortRound;
                    // A round no shorter than the last: the writes outpace the copying, and more rounds
                    // now would only add syncs that slow the writer. The next tick tries again.
                    if (took >= previous) break;
                    previous = took;
                }
                if (shortRound || logFrames >= kPatientLog * _options.checkpointRestartFrames) {
                    HoldWriter();
                    struct Release {
                        SqliteStore& store;
                        ~Release() { store.ReleaseWriter(); }
                    } release{*this};
                    // Readers still on the log are waited for only briefly (the busy time-out above); if
                    // one stays, the log is emptied next time.
                    sqlite3_wal_checkpoint_v2(handle, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
                }
            }
            lock.lock();
        }
    } catch (const SQLite::Exception&) {
        // The writer turns SQLite's own automatic checkpoints back on.
    }
}

void SqliteStore::HoldWriter() {
    std::unique_lock lock(_queueMutex);
    _holdWrites = true;
    _writerIdle.wait(lock, [this] { return !_writerBusy; });
}

void SqliteStore::ReleaseWriter() {
    {
        std::lock_guard lock(_queueMutex);
        _holdWrites = false;
    }
    _writerWake.notify_one();
}

// ---------------------------------------------------------------------------------------------------
// Operators
// ---------------------------------------------------------------------------------------------------

std::int64_t SqliteStore::CountTokens(std::int64_t nowMs) {
    return Read([&](Connection& c) {
        auto& s = c.Use(kCountTokens);
        s.bind(1, nowMs);
        s.executeStep();
        return s.getColumn(0).getInt64();
    });
}

std::vector<AccountId> SqliteStore::ListAccounts(AccountId afterId, std::size_t limit) {
    return Read([&](Connection& c) {
        std::vector<AccountId> ids;
        auto& s = c.Use(kListAccounts);
        s.bind(1, static_cast<std::int64_t>(afterId));
        s.bind(2, static_cast<std::int64_t>(limit));
        while (s.executeStep())
            ids.push_back(static_cast<AccountId>(s.getColumn(0).getInt64()));
        return ids;
    });
}

bool SqliteStore::IsSuspended(AccountId accountId) {
    return Read([&](Connection& c) {
        auto& s = c.Use(kIsSuspended);
        s.bind(1, static_cast<std::int64_t>(accountId));
        return s.executeStep();
    });
}

std::int64_t SqliteStore::SignOutCount() {
    return Read([](Connection& c) {
        auto& s = c.Use(kSignOutCount);
        return s.executeStep() ? s.getColumn(0).getInt64() : 0;
    });
}

bool SqliteStore::SetSuspended(AccountId accountId, bool suspended, const std::string& reason,
                               std::int64_t atMs) {
    return Write([&](Connection& c) {
        auto& exists = c.Use(kAccountExists);
        exists.bind(1, static_cast<std::int64_t>(accountId));
        if (!exists.executeStep()) return false;
        exists.reset();
        if (!suspended) {
            auto& s = c.Use(kRestore);
            s.bind(1, static_cast<std::int64_t>(accountId));
            s.exec();
            return true;
        }
        auto& s = c.Use(kSuspend);
        s.bind(1, static_cast<std::int64_t>(accountId));
        s.bind(2, reason);
        s.bind(3, atMs);
        s.exec();
        auto& revoke = c.Use(kRevokeTokens);
        revoke.bind(1, static_cast<std::int64_t>(accountId));
        revoke.exec();
        c.Use(kCountSignOut).exec();
        return true;
    });
}

std::int64_t SqliteStore::RevokeTokens(AccountId accountId) {
    return Write([&](Connection& c) {
        auto& s = c.Use(kRevokeTokens);
        s.bind(1, static_cast<std::int64_t>(accountId));
        const int revoked = s.exec();
        c.Use(kCountSignOut).exec();
        return static_cast<std::int64_t>(revoked);
    });
}

std::int64_t SqliteStore::TrimTokens(AccountId accountId, const std::string& newestHash, std::size_t keep) {
    return Write([&](Connection& c) {
        auto& s = c.Use(kTrimTokens);
        s.bind(1, static_cast<std::int64_t>(accountId));
        s.bind(2, newestHash);
        s.bind(3, static_cast<std::int64_t>(keep == 0 ? 0 : keep - 1));
        return static_cast<std::int64_t>(s.exec());
    });
}

bool SqliteStore::RemoveScore(AccountId accountId) {
    return Write([&](Connection& c) {
        auto& s = c.Use(kUnrank);
        s.bind(1, static_cast<std::int64_t>(accountId));
        return s.exec() > 0;
    });
}

} // namespace GameServer
