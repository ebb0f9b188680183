// SQLite implementation of the store.
#include "server/store/SqliteStore.h"

#include "server/ServiceError.h"
#include "server/store/BufferedLogVfs.h"
#include "server/store/Migrations.h"
#include "server/store/PlayerDiff.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <chrono>
#include <climits>
#include <optional>
#include <sqlite3.h>
#include <type_traits>
#include <map>
#include <unordered_map>
#include <utility>

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace GameServer {

// ---------------------------------------------------------------------------------------------------
// Statements
// ---------------------------------------------------------------------------------------------------

namespace {

constexpr const char* kLoadPlayer =
    "SELECT p.gold, p.diamond, p.infinityticket, p.stage, p.mode, p.infinitystage, p.hp, p.atk, p.weapon, "
    "p.armor, p.atktime, p.hptime, p.initpayment, p.bonusdiamond, p.next_invenid, p.last_battle_end, "
    "p.run_bonus_paid, p.ad_day, p.ad_count, p.recent_replies, COALESCE(s.floor, 0), COALESCE(s.reached_at, 0) "
    "FROM players p LEFT JOIN scores s ON s.account_id = p.account_id WHERE p.account_id = ?";
constexpr const char* kLoadItems = "SELECT invenid, itemkey, level, grade, count, batched FROM items "
                                   "WHERE account_id = ? ORDER BY invenid";
constexpr const char* kUpdatePlayer =
    "UPDATE players SET gold = ?, diamond = ?, infinityticket = ?, stage = ?, mode = ?, infinitystage = ?, "
    "hp = ?, atk = ?, weapon = ?, armor = ?, atktime = ?, hptime = ?, initpayment = ?, bonusdiamond = ?, "
    "next_invenid = ?, last_battle_end = ?, run_bonus_paid = ?, ad_day = ?, ad_count = ?, recent_replies = ?, "
    "version = version + 1 WHERE account_id = ?";
constexpr const char* kInsertPlayer =
    "INSERT OR FAIL INTO players (gold, diamond, infinityticket, stage, mode, infinitystage, hp, atk, weapon, armor, "
    "atktime, hptime, initpayment, bonusdiamond, next_invenid, last_battle_end, run_bonus_paid, ad_day, "
    "ad_count, recent_replies, account_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kUpsertItem =
    "INSERT INTO items (account_id, invenid, itemkey, level, grade, count, batched) VALUES (?, ?, ?, ?, ?, "
    "?, ?) "
    "ON CONFLICT (account_id, invenid) DO UPDATE SET itemkey = excluded.itemkey, level = excluded.level, "
    "grade = excluded.grade, count = excluded.count, batched = excluded.batched";
constexpr const char* kInsertItem = "INSERT OR FAIL INTO items (account_id, invenid, itemkey, level, grade, count, "
                                    "batched) VALUES (?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kDeleteItem = "DELETE FROM items WHERE account_id = ? AND invenid = ?";
constexpr const char* kUpsertScore =
    "INSERT INTO scores (account_id, floor, reached_at, change_seq) "
    "VALUES (?, ?, ?, (SELECT COALESCE(MAX(change_seq), 0) + 1 FROM scores)) "
    "ON CONFLICT (account_id) DO UPDATE SET floor = excluded.floor, reached_at = excluded.reached_at, "
    "change_seq = excluded.change_seq";
constexpr const char* kDeleteScore = "DELETE FROM scores WHERE account_id = ?";
constexpr const char* kTouchScore = "UPDATE scores SET change_seq = (SELECT COALESCE(MAX(change_seq), 0) + 1 "
                                    "FROM scores) WHERE account_id = ?";
constexpr const char* kInsertLedger =
    "INSERT OR FAIL INTO ledger (account_id, event_key, itemkey, delta, balance, at) VALUES (?, ?, ?, ?, ?, ?)";
constexpr const char* kInsertAccount =
    "INSERT OR FAIL INTO accounts (display_name, country, created_at) VALUES (?, ?, ?)";
constexpr const char* kFindDevice = "SELECT account_id FROM devices WHERE device_hash = ?";
constexpr const char* kInsertDevice = "INSERT OR FAIL INTO devices (device_hash, account_id) VALUES (?, ?)";
constexpr const char* kUpdateCountry = "UPDATE accounts SET country = ? WHERE id = ? AND country <> ?";
constexpr const char* kInsertToken =
    "INSERT OR FAIL INTO tokens (token_hash, account_id, expires_at) VALUES (?, ?, ?)";
constexpr const char* kFindToken = "SELECT account_id, expires_at FROM tokens WHERE token_hash = ?";
constexpr const char* kPurgeTokens = "DELETE FROM tokens WHERE expires_at <= ?";
constexpr const char* kFindIdentity = "SELECT account_id FROM identities WHERE provider = ? AND subject = ?";
constexpr const char* kAccountHasProvider = "SELECT 1 FROM identities WHERE account_id = ? AND provider = ?";
constexpr const char* kAccountExists = "SELECT 1 FROM accounts WHERE id = ?";
constexpr const char* kInsertIdentity =
    "INSERT INTO identities (provider, subject, account_id) VALUES (?, ?, ?)";
constexpr const char* kLoadProfile =
    "SELECT COALESCE(display_name, 'Player' || id), country FROM accounts WHERE id = ?";
constexpr const char* kUpdateName = "UPDATE accounts SET display_name = ? WHERE id = ?";
constexpr const char* kLoadScores =
    "SELECT s.account_id, s.floor, s.reached_at, s.change_seq, COALESCE(a.display_name, 'Player' || a.id), "
    "a.country FROM scores s JOIN accounts a ON a.id = s.account_id WHERE s.change_seq > ? ORDER BY "
    "s.change_seq";
constexpr const char* kLoadLedger = "SELECT event_key, itemkey, delta, balance, at FROM ledger "
                                    "WHERE account_id = ? ORDER BY id";
constexpr const char* kCountAccounts = "SELECT COUNT(*) FROM accounts";

// "INSERT ... VALUES (?, ...)" followed by rows-1 more groups of the same placeholders.
std::string MultiRowInsert(const char* singleRow, std::size_t rows) {
    std::string sql = singleRow;
    const std::string group = sql.substr(sql.rfind('('));
    for (std::size_t i = 1; i < rows; ++i)
        sql += ", " + group;
    return sql;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Connection
// ---------------------------------------------------------------------------------------------------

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
        // Checkpoints are the checkpointer thread's; the writer turns SQLite's own back on only while
        // that thread is not running.
        db.exec("PRAGMA wal_autocheckpoint = 0");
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
            slot = std::make_unique<SQLite::Statement>(db, MultiRowInsert(singleRow, rows));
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

namespace {

using Connection = SqliteStore::Connection;

ServiceError StoreFault(const SQLite::Exception& e) {
    const int code = e.getErrorCode() & 0xff;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_IOERR || code == SQLITE_FULL ||
        code == SQLITE_CANTOPEN) {
        return ServiceError(EServiceError::Unavailable, "store_unavailable",
                            std::string("sqlite: ") + e.what());
    }
    return ServiceError(EServiceError::Internal, "internal", std::string("sqlite: ") + e.what());
}

void BindRecord(SQLite::Statement& s, const PlayerRecord& r, AccountId accountId) {
    int i = 1;
    s.bind(i++, static_cast<std::int64_t>(r.gold));
    s.bind(i++, r.diamond);
    s.bind(i++, r.infinityticket);
    s.bind(i++, r.stage);
    s.bind(i++, r.mode);
    s.bind(i++, r.infinitystage);
    s.bind(i++, r.hp);
    s.bind(i++, r.atk);
    s.bind(i++, static_cast<std::int64_t>(r.weapon));
    s.bind(i++, static_cast<std::int64_t>(r.armor));
    s.bind(i++, static_cast<std::int64_t>(r.atktime));
    s.bind(i++, static_cast<std::int64_t>(r.hptime));
    s.bind(i++, r.initpayment);
    s.bind(i++, r.bonusdiamond);
    s.bind(i++, static_cast<std::int64_t>(r.nextInvenId));
    s.bind(i++, static_cast<std::int64_t>(r.lastBattleEndMs));
    s.bind(i++, r.runBonusPaid);
    s.bind(i++, static_cast<std::int64_t>(r.adDay));
    s.bind(i++, r.adCount);
    s.bind(i++, r.recentReplies);
    s.bind(i++, static_cast<std::int64_t>(accountId));
}

void UpsertItem(Connection& c, AccountId accountId, const OwnedItem& item) {
    auto& s = c.Use(kUpsertItem);
    s.bind(1, static_cast<std::int64_t>(accountId));
    s.bind(2, static_cast<std::int64_t>(item.invenId));
    s.bind(3, item.itemKey);
    s.bind(4, item.level);
    s.bind(5, item.grade);
    s.bind(6, item.count);
    s.bind(7, item.batched);
    s.exec();
}

// Ledger rows go in with one statement: a new account or a reward writes several at once.
void WriteLedger(Connection& c, const std::vector<LedgerEntry>& entries) {
    if (entries.empty()) return;
    auto& s = entries.size() == 1 ? c.Use(kInsertLedger)
                                  : c.UseRows(kInsertLedger, entries.size());
    int i = 1;
    for (const LedgerEntry& e : entries) {
        s.bind(i++, static_cast<std::int64_t>(e.accountId));
        s.bind(i++, e.eventKey);
        s.bind(i++, e.itemKey);
        s.bind(i++, static_cast<std::int64_t>(e.delta));
        s.bind(i++, static_cast<std::int64_t>(e.balance));
        s.bind(i++, static_cast<std::int64_t>(e.atMs));
    }
    s.exec();
}

// The starting items of a new account, which cannot collide with any row yet, in one statement.
void InsertItems(Connection& c, AccountId accountId, const std::map<std::int64_t, OwnedItem>& items) {
    // Bounds the statement's parameters and the number of cached statement sizes.
    constexpr std::size_t kMaxRows = 64;
    if (items.empty()) return;
    if (items.size() > kMaxRows) {
        for (const auto& [invenId, item] : items)
            UpsertItem(c, accountId, item);
        return;
    }
    auto& s = c.UseRows(kInsertItem, items.size());
    int i = 1;
    for (const auto& [invenId, item] : items) {
        s.bind(i++, static_cast<std::int64_t>(accountId));
        s.bind(i++, static_cast<std::int64_t>(item.invenId));
        s.bind(i++, item.itemKey);
        s.bind(i++, item.level);
        s.bind(i++, item.grade);
        s.bind(i++, item.count);
        s.bind(i++, item.batched);
    }
    s.exec();
}

void WriteScore(Connection& c, AccountId accountId, const BestFloor& best) {
    if (best.floor <= 0) {
        auto& s = c.Use(kDeleteScore);
        s.bind(1, static_cast<std::int64_t>(accountId));
        s.exec();
        return;
    }
    auto& s = c.Use(kUpsertScore);
    s.bind(1, static_cast<std::int64_t>(accountId));
    s.bind(2, best.floor);
    s.bind(3, static_cast<std::int64_t>(best.reachedAtMs));
    s.exec();
}

void InsertToken(Connection& c, AccountId accountId, const TokenGrant& token) {
    auto& s = c.Use(kInsertToken);
    s.bind(1, token.hash);
    s.bind(2, static_cast<std::int64_t>(accountId));
    s.bind(3, static_cast<std::int64_t>(token.expiresAtMs));
    s.exec();
}

// Creates the account row and the whole starting state; returns the new id.
AccountId CreateAccount(Connection& c, const NewAccount& seed) {
    auto& account = c.Use(kInsertAccount);
    if (seed.displayName.empty()) {
        account.bind(1);
    } else {
        account.bind(1, seed.displayName);
    }
    account.bind(2, seed.country);
    account.bind(3, static_cast<std::int64_t>(seed.createdAtMs));
    account.exec();
    const AccountId id = c.db.getLastInsertRowid();

    PlayerState state = seed.state;
    state.accountId = id;
    CheckPlayerState(state);
    auto& player = c.Use(kInsertPlayer);
    BindRecord(player, state.record, id);
    player.exec();
    InsertItems(c, id, state.items);
    if (state.best.floor > 0) WriteScore(c, id, state.best);
    WriteLedger(c, LedgerFor(id, PlayerRecord{}, state.record, "account_created", seed.createdAtMs));
    return id;
}

// SQLite counts every allocation under one process-wide lock unless told otherwise before it starts;
// the writer allocates on every statement and nothing here reads the counts. Once SQLite has started
// (another library opened a database first) the call is refused and changes nothing.
void StopMemoryCounting() {
    [[maybe_unused]] static const int once = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

std::optional<AccountId> FindOne(Connection& c, const char* sql, std::string_view a,
                                 std::string_view b = {}) {
    auto& s = c.Use(sql);
    s.bind(1, std::string(a));
    if (!b.empty()) s.bind(2, std::string(b));
    if (!s.executeStep()) return std::nullopt;
    return s.getColumn(0).getInt64();
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Store
// ---------------------------------------------------------------------------------------------------

SqliteStore::SqliteStore(SqliteOptions options) : _options(std::move(options)) {
    if (_options.path.empty() || _options.path.front() == ':') {
        throw ServiceError(EServiceError::Internal, "config", "sqlite needs a database file path");
    }
    if (_options.synchronous != "OFF" && _options.synchronous != "NORMAL" && _options.synchronous != "FULL") {
        throw ServiceError(EServiceError::Internal, "config",
                           "sqlite synchronous must be OFF, NORMAL or FULL");
    }
    if (_options.poolSize == 0) _options.poolSize = 1;
    StopMemoryCounting();
    _pool = std::make_unique<ConnectionPool<Connection>>(_options.poolSize, [this] {
        try {
            return std::make_unique<Connection>(_options);
        } catch (const SQLite::Exception& e) {
            throw StoreFault(e);
        }
    });
    _writerThread = std::thread([this] { WriteLoop(); });
}

SqliteStore::~SqliteStore() {
    {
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
    if (_checkpointer.joinable()) _checkpointer.join();
}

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
        if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK) file = nullptr;
        auto syncDatabase = [&] {
            if (file && file->pMethods && _options.synchronous != "OFF") file->pMethods->xSync(file, SQLITE_SYNC_NORMAL);
        };
        auto passive = [&] {
            int logFrames = 0, copied = 0;
            if (sqlite3_wal_checkpoint_v2(handle, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied) != SQLITE_OK)
                return 0;
            return logFrames;
        };
        std::unique_lock lock(_checkpointMutex);
        while (!_checkpointWake.wait_for(lock, kEvery, [&] { return _stopping; })) {
            lock.unlock();
            if (const int logFrames = passive(); logFrames >= _options.checkpointRestartFrames) {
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

template <typename Fn> auto SqliteStore::Write(Fn&& fn, std::string_view label, AccountId account, bool savepoint) {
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

namespace {

// Batch numbers wrap; a batch is done once the last done of its parity is not behind it.
bool Reached(std::uint32_t done, std::uint32_t batch) {
    return static_cast<std::int32_t>(done - batch) >= 0;
}

// Sleeps while `word` holds `seen`. The standard library's wait first spins and yields the processor a few
// times, which a caller waiting a whole batch only spends switching threads.
void SleepWhile(std::atomic<std::uint32_t>& word, std::uint32_t seen) {
#if defined(__linux__)
    static_assert(sizeof(word) == sizeof(std::uint32_t) && std::atomic<std::uint32_t>::is_always_lock_free);
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
#else
    word.wait(seen, std::memory_order_acquire);
#endif
}

void WakeAll(std::atomic<std::uint32_t>& word) {
#if defined(__linux__)
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
#else
    word.notify_all();
#endif
}

} // namespace

void SqliteStore::Submit(WriteJob& job) {
    {
        std::lock_guard lock(_queueMutex);
        job.batch = _nextBatch + static_cast<std::uint32_t>(_queue.size() / kMaxBatch);
        _queue.push_back(&job);
        if (_queue.size() == 1) _writerWake.notify_one();
    }
    std::atomic<std::uint32_t>& done = _doneBatch[job.batch & 1];
    for (std::uint32_t seen = done.load(std::memory_order_acquire); !Reached(seen, job.batch);
         seen = done.load(std::memory_order_acquire)) {
        SleepWhile(done, seen);
    }
}

// The one thread that writes: while writes keep coming it goes from batch to batch without sleeping, so
// no batch waits for a thread to be woken to lead it.
void SqliteStore::WriteLoop() {
    std::unique_lock lock(_queueMutex);
    for (;;) {
        _writerWake.wait(lock, [this] { return !_holdWrites && (_writerStopping || !_queue.empty()); });
        if (_queue.empty()) return; // stopping, and nothing is left to write
        const std::size_t take = std::min(_queue.size(), kMaxBatch);
        std::vector<WriteJob*> batch(_queue.begin(), _queue.begin() + static_cast<std::ptrdiff_t>(take));
        _queue.erase(_queue.begin(), _queue.begin() + static_cast<std::ptrdiff_t>(take));
        const std::uint32_t number = _nextBatch++;
        _writerBusy = true;
        lock.unlock();
        RunBatch(batch);
        // Done with the batch's jobs: their callers may return. One system call wakes them all, and
        // the batch queued behind sleeps on the other word.
        std::atomic<std::uint32_t>& done = _doneBatch[number & 1];
        done.store(number, std::memory_order_release);
        WakeAll(done);
        lock.lock();
        _writerBusy = false;
        if (_holdWrites) _writerIdle.notify_all();
    }
}

void SqliteStore::RunBatch(const std::vector<WriteJob*>& batch) {
    auto asError = [](const SQLite::Exception& e) { return std::make_exception_ptr(StoreFault(e)); };
    // The jobs still to be committed. A job that fails before changing anything is left out and the
    // others go on; when its changes must be undone, or SQLite loses the whole transaction (a full disk
    // may do that), the failed job keeps its error and the rest run again in a new transaction, so none
    // is answered as done unless its rows were committed. Each round drops at least one job, so this ends.
    std::vector<WriteJob*> pending = batch;
    auto failAll = [&](const std::exception_ptr& error) {
        for (WriteJob* job : pending) {
            if (!job->error) job->error = error;
        }
    };
    try {
        if (!_writer) _writer = std::make_unique<Connection>(_options, true);
        Connection& c = *_writer;
        // SQLite's own checkpoints, which run in the committing call, only while the checkpointer is not
        // running (before the first migration, or if its connection failed).
        if (const bool wanted = !_checkpointerRunning; wanted != _writerCheckpoints) {
            c.db.exec(wanted ? "PRAGMA wal_autocheckpoint = 1000" : "PRAGMA wal_autocheckpoint = 0");
            _writerCheckpoints = wanted;
        }
#if defined(FB_STORE_FAULTS)
        StoreFaultHook hook;
        {
            std::lock_guard lock(_faultMutex);
            hook = _faultHook;
        }
#endif
        while (!pending.empty()) {
            try {
                c.Use("BEGIN IMMEDIATE").exec();
            } catch (const SQLite::Exception& e) {
                c.ResetAll();
                failAll(asError(e));
                return;
            }
#if defined(FB_STORE_FAULTS)
            ++_batches;
#endif
            bool transactionLost = false;
            sqlite3* handle = c.db.getHandle();
            for (WriteJob* job : pending) {
                // A job that fails before it changed a row is simply left out. One that fails later is
                // undone: within its savepoint when it has one (schema changes, which no row count shows),
                // else by running the batch again without it, which is rare enough to cost less than a
                // savepoint around every job.
                const sqlite3_int64 changesBefore = sqlite3_total_changes64(handle);
                try {
                    if (job->savepoint) c.Use("SAVEPOINT job").exec();
#if defined(FB_STORE_FAULTS)
                    {
                        // Only the job's own statements are counted, not the savepoint around them.
                        struct Arm {
                            Connection& c;
                            ~Arm() { c.faultHook = nullptr; }
                        } arm{c};
                        if (hook) {
                            c.faultHook = &hook;
                            c.faultPoint = StoreStatement{job->label, job->account, 0, {}, _batches};
                        }
                        job->run(c);
                    }
#else
                    job->run(c);
#endif
                    c.ResetAll();
                    if (job->savepoint) c.Use("RELEASE job").exec();
                } catch (...) {
                    try {
                        throw;
                    } catch (const SQLite::Exception& e) {
                        job->error = asError(e);
                    } catch (...) {
                        job->error = std::current_exception();
                    }
                    c.ResetAll();
                    const bool undone =
                        sqlite3_get_autocommit(handle) == 0 &&
                        (job->savepoint ? c.db.tryExec("ROLLBACK TO job") == SQLITE_OK && c.db.tryExec("RELEASE job") == SQLITE_OK
                                        : sqlite3_total_changes64(handle) == changesBefore);
                    if (!undone) {
                        transactionLost = true;
                        break;
                    }
                }
            }
            if (transactionLost) {
                c.db.tryExec("ROLLBACK");
                std::erase_if(pending, [](WriteJob* job) { return job->error != nullptr; });
                continue;
            }
            try {
                c.Use("COMMIT").exec();
                c.ResetAll();
            } catch (const SQLite::Exception& e) {
                c.ResetAll();
                c.db.tryExec("ROLLBACK");
                failAll(asError(e));
            }
            return;
        }
    } catch (...) {
        failAll(std::current_exception());
    }
}

void SqliteStore::Migrate() {
    Write([](Connection& c) {
        c.db.exec("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, "
                  "description TEXT NOT NULL, applied_at INTEGER NOT NULL)");
        SQLite::Statement current(c.db, "SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
        current.executeStep();
        const int version = current.getColumn(0).getInt();
        for (const Migration& m : SqliteMigrations()) {
            if (m.version <= version) continue;
            c.db.exec(m.sql);
            SQLite::Statement mark(c.db, "INSERT INTO schema_migrations (version, description, applied_at) "
                                         "VALUES (?, ?, strftime('%s', 'now'))");
            mark.bind(1, m.version);
            mark.bind(2, m.description);
            mark.exec();
        }
    }, {}, 0, true);
    if (!_checkpointer.joinable()) _checkpointer = std::thread([this] { CheckpointLoop(); });
}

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

SignInResult SqliteStore::SignInDevice(const std::string& deviceHash, const NewAccount& seed,
                                       const TokenGrant& token) {
    return Write([&](Connection& c) {
        if (auto existing = FindOne(c, kFindDevice, deviceHash)) {
            auto& country = c.Use(kUpdateCountry);
            country.bind(1, seed.country);
            country.bind(2, static_cast<std::int64_t>(*existing));
            country.bind(3, seed.country);
            if (country.exec() > 0) {
                auto& touch = c.Use(kTouchScore);
                touch.bind(1, static_cast<std::int64_t>(*existing));
                touch.exec();
            }
            InsertToken(c, *existing, token);
            return SignInResult{*existing, false};
        }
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

ELinkResult SqliteStore::LinkIdentity(std::string_view provider, std::string_view subject,
                                      AccountId accountId) {
    return Write([&](Connection& c) {
        if (auto owner = FindOne(c, kFindIdentity, provider, subject)) {
            return *owner == accountId ? ELinkResult::Linked : ELinkResult::IdentityTaken;
        }
        auto& exists = c.Use(kAccountExists);
        exists.bind(1, static_cast<std::int64_t>(accountId));
        if (!exists.executeStep()) return ELinkResult::AccountNotFound;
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
        if (!exists.executeStep()) {
            throw ServiceError(EServiceError::Internal, "internal",
                               "a token for account " + std::to_string(accountId) + ", which does not exist");
        }
        InsertToken(c, accountId, token);
    });
}

std::optional<TokenRecord> SqliteStore::FindToken(const std::string& hash) {
    auto lease = _pool->Acquire();
    try {
        auto& s = lease->Use(kFindToken);
        s.bind(1, hash);
        if (!s.executeStep()) return std::nullopt;
        TokenRecord record{s.getColumn(0).getInt64(), s.getColumn(1).getInt64()};
        s.reset();
        return record;
    } catch (const SQLite::Exception& e) {
        throw StoreFault(e);
    }
}

void SqliteStore::PurgeExpiredTokens(std::int64_t nowMs) {
    Write([&](Connection& c) {
        auto& s = c.Use(kPurgeTokens);
        s.bind(1, static_cast<std::int64_t>(nowMs));
        s.exec();
    });
}

std::optional<PlayerProfile> SqliteStore::LoadProfile(AccountId accountId) {
    return Read([&](Connection& c) -> std::optional<PlayerProfile> {
        auto& s = c.Use(kLoadProfile);
        s.bind(1, static_cast<std::int64_t>(accountId));
        if (!s.executeStep()) return std::nullopt;
        return PlayerProfile{s.getColumn(0).getString(), s.getColumn(1).getString()};
    });
}

void SqliteStore::UpdateDisplayName(AccountId accountId, const std::string& displayName) {
    if (displayName.empty()) return;
    Write([&](Connection& c) {
        auto& s = c.Use(kUpdateName);
        s.bind(1, displayName);
        s.bind(2, static_cast<std::int64_t>(accountId));
        if (s.exec() > 0) {
            auto& touch = c.Use(kTouchScore);
            touch.bind(1, static_cast<std::int64_t>(accountId));
            touch.exec();
        }
    });
}

namespace {

PlayerState LoadPlayer(Connection& c, AccountId accountId) {
    PlayerState state;
    state.accountId = accountId;
    auto& p = c.Use(kLoadPlayer);
    p.bind(1, static_cast<std::int64_t>(accountId));
    if (!p.executeStep()) {
        throw ServiceError(EServiceError::NotFound, "not_found", "no such player");
    }
    PlayerRecord& r = state.record;
    int i = 0;
    r.gold = p.getColumn(i++).getInt64();
    r.diamond = p.getColumn(i++).getInt();
    r.infinityticket = p.getColumn(i++).getInt();
    r.stage = p.getColumn(i++).getInt();
    r.mode = p.getColumn(i++).getInt();
    r.infinitystage = p.getColumn(i++).getInt();
    r.hp = p.getColumn(i++).getInt();
    r.atk = p.getColumn(i++).getInt();
    r.weapon = p.getColumn(i++).getInt64();
    r.armor = p.getColumn(i++).getInt64();
    r.atktime = p.getColumn(i++).getInt64();
    r.hptime = p.getColumn(i++).getInt64();
    r.initpayment = p.getColumn(i++).getInt();
    r.bonusdiamond = p.getColumn(i++).getInt();
    r.nextInvenId = p.getColumn(i++).getInt64();
    r.lastBattleEndMs = p.getColumn(i++).getInt64();
    r.runBonusPaid = p.getColumn(i++).getInt();
    r.adDay = p.getColumn(i++).getInt64();
    r.adCount = p.getColumn(i++).getInt();
    r.recentReplies = p.getColumn(i++).getString();
    state.best.floor = p.getColumn(i++).getInt();
    state.best.reachedAtMs = p.getColumn(i++).getInt64();
    p.reset();

    auto& items = c.Use(kLoadItems);
    items.bind(1, static_cast<std::int64_t>(accountId));
    while (items.executeStep()) {
        OwnedItem item;
        item.invenId = items.getColumn(0).getInt64();
        item.itemKey = items.getColumn(1).getInt();
        item.level = items.getColumn(2).getInt();
        item.grade = items.getColumn(3).getInt();
        item.count = items.getColumn(4).getInt();
        item.batched = items.getColumn(5).getInt();
        state.items.emplace(item.invenId, item);
    }
    return state;
}

PlayerTransactionResult WriteChanges(Connection& c, const PlayerState& before, const PlayerState& after,
                                     std::string_view eventKey, std::int64_t nowMs) {
    CheckPlayerState(after);
    PlayerDiff diff = DiffPlayerState(before, after, eventKey, nowMs);
    const AccountId id = after.accountId;
    if (diff.recordChanged) {
        auto& s = c.Use(kUpdatePlayer);
        BindRecord(s, after.record, id);
        s.exec();
    }
    for (const OwnedItem& item : diff.upserts)
        UpsertItem(c, id, item);
    for (std::int64_t invenId : diff.removals) {
        auto& s = c.Use(kDeleteItem);
        s.bind(1, static_cast<std::int64_t>(id));
        s.bind(2, static_cast<std::int64_t>(invenId));
        s.exec();
    }
    PlayerTransactionResult result;
    if (diff.bestChanged) {
        WriteScore(c, id, after.best);
        result.bestChanged = true;
        result.best = after.best;
        auto& s = c.Use(kLoadProfile);
        s.bind(1, static_cast<std::int64_t>(id));
        if (s.executeStep()) result.profile = {s.getColumn(0).getString(), s.getColumn(1).getString()};
        s.reset();
    }
    WriteLedger(c, diff.ledger);
    return result;
}

} // namespace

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
            const PlayerState before = LoadPlayer(c, accountId);
            PlayerState after = before;
            body(after);
            if (after.accountId != accountId)
                throw ServiceError(EServiceError::Internal, "internal", "account changed");
            return WriteChanges(c, before, after, eventKey, nowMs);
        },
        eventKey, accountId);
}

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
        s.executeStep();
        return s.getColumn(0).getInt64();
    });
}

#if defined(FB_STORE_FAULTS)
void SqliteStore::SetFaultHook(StoreFaultHook hook) {
    std::lock_guard lock(_faultMutex);
    _faultHook = std::move(hook);
}

std::size_t SqliteStore::QueuedWrites() {
    std::lock_guard lock(_queueMutex);
    return _queue.size();
}
#endif

} // namespace GameServer

// ---------------------------------------------------------------------------------------------------
// Operators
// ---------------------------------------------------------------------------------------------------

namespace GameServer {

namespace {
constexpr const char* kCountTokens = "SELECT COUNT(*) FROM tokens WHERE expires_at > ?";
constexpr const char* kListAccounts = "SELECT id FROM accounts WHERE id > ? ORDER BY id LIMIT ?";
constexpr const char* kIsSuspended = "SELECT 1 FROM suspensions WHERE account_id = ?";
constexpr const char* kSuspend = "INSERT INTO suspensions (account_id, reason, at) VALUES (?, ?, ?) "
                                 "ON CONFLICT (account_id) DO UPDATE SET reason = excluded.reason, at = excluded.at";
constexpr const char* kRestore = "DELETE FROM suspensions WHERE account_id = ?";
constexpr const char* kRevokeTokens = "DELETE FROM tokens WHERE account_id = ?";
constexpr const char* kTrimTokens =
    "DELETE FROM tokens WHERE account_id = ?1 AND token_hash <> ?2 AND token_hash NOT IN (SELECT token_hash FROM "
    "tokens WHERE account_id = ?1 AND token_hash <> ?2 ORDER BY expires_at DESC, token_hash LIMIT ?3)";
// The row stays with floor 0 and a new change number, so every node's index drops the player.
constexpr const char* kUnrank = "UPDATE scores SET floor = 0, change_seq = (SELECT COALESCE(MAX(change_seq), 0) "
                                "+ 1 FROM scores) WHERE account_id = ? AND floor > 0";
} // namespace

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
        return true;
    });
}

std::int64_t SqliteStore::RevokeTokens(AccountId accountId) {
    return Write([&](Connection& c) {
        auto& s = c.Use(kRevokeTokens);
        s.bind(1, static_cast<std::int64_t>(accountId));
        return static_cast<std::int64_t>(s.exec());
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
