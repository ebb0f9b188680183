// The SQLite store: one database file in WAL mode, a small pool of connections with their prepared
// statements. Readers run side by side. SQLite has one writer at a time, so writes are group-committed:
// a writer thread takes every write waiting, runs them in one transaction (a failing one is undone
// alone) and commits them together; nobody's call returns before that commit.
// Checkpoints run in a thread of their own, which holds the writer between batches only for the short
// moment it takes to empty a long log.
#pragma once

#include "server/store/ConnectionPool.h"
#include "server/store/IStore.h"
#include "server/store/StoreFaults.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

struct sqlite3;

namespace GameServer {

struct SqliteOptions {
    std::string path; // a file, or ":memory:"-like names are refused: WAL needs a file
    std::size_t poolSize = 8;
    std::string synchronous = "NORMAL"; // OFF, NORMAL or FULL
    // A log this long (in pages) is emptied with the writer held for a moment, so it starts afresh.
    int checkpointRestartFrames = 16384; // 64 MB of 4 KB pages
    // The log never grows past this many pages: the writer empties it itself before it writes on, however
    // long the wait. Bounds the disk a burst of writes can take.
    int logCapFrames = 32768; // 128 MB
    // Whenever the log starts afresh its file is cut back to this, and after this long without a write it
    // is emptied to nothing.
    std::int64_t logKeepBytes = std::int64_t{64} << 20;
    std::chrono::milliseconds quietLog{1000};
};

class SqliteStore final : public IStore {
public:
    explicit SqliteStore(SqliteOptions options);
    ~SqliteStore() override;

    std::string Kind() const override { return "sqlite"; }
    bool SharedAcrossNodes() const override { return false; }
    void Migrate() override;
    int SchemaVersion() override;
    void Ping() override;
    void ProbeWrite(std::int64_t nowMs) override;
    std::int64_t SignOutCount() override;

    SignInResult SignInDevice(const std::string& deviceHash, const NewAccount& seed,
                              const TokenGrant& token) override;
    std::optional<AccountId> FindIdentity(std::string_view provider, std::string_view subject) override;
    SignInResult CreateIdentityAccount(std::string_view provider, std::string_view subject,
                                       const NewAccount& seed, const TokenGrant& token) override;
    ELinkResult LinkIdentity(std::string_view provider, std::string_view subject,
                             AccountId accountId) override;
    void StoreToken(AccountId accountId, const TokenGrant& token) override;
    std::optional<TokenRecord> FindToken(const std::string& hash) override;
    void PurgeExpiredTokens(std::int64_t nowMs) override;
    std::optional<PlayerProfile> LoadProfile(AccountId accountId) override;
    void UpdateDisplayName(AccountId accountId, const std::string& displayName) override;

    PlayerTransactionResult RunPlayerTransaction(AccountId accountId, std::string_view eventKey,
                                                 std::int64_t nowMs, bool readOnly,
                                                 const std::function<void(PlayerState&)>& body) override;

    std::vector<ScoreRow> LoadScores(std::int64_t afterSeq) override;
    std::vector<LedgerEntry> LoadLedger(AccountId accountId) override;
    std::int64_t CountAccounts() override;

    std::int64_t CountTokens(std::int64_t nowMs) override;
    std::vector<AccountId> ListAccounts(AccountId afterId, std::size_t limit) override;
    bool IsSuspended(AccountId accountId) override;
    bool SetSuspended(AccountId accountId, bool suspended, const std::string& reason,
                      std::int64_t atMs) override;
    std::int64_t RevokeTokens(AccountId accountId) override;
    std::int64_t TrimTokens(AccountId accountId, const std::string& newestHash, std::size_t keep) override;
    bool RemoveScore(AccountId accountId) override;

#if defined(FB_STORE_FAULTS)
    // Calls `hook` before each statement of every later write job (reads are not seen); an empty hook
    // ends that. Tests only.
    void SetFaultHook(StoreFaultHook hook);
    // Writes waiting for the writer; a test holds one job back until the others are queued behind it,
    // so they share a batch.
    std::size_t QueuedWrites();
#endif

    struct Connection;

private:
    template <typename Fn> auto Read(Fn&& fn);
    // `savepoint`: the job changes the schema, so a failure is undone within a savepoint of its own.
    template <typename Fn>
    auto Write(Fn&& fn, std::string_view label = {}, AccountId account = 0, bool savepoint = false);

    static constexpr std::size_t kMaxBatch = 256; // jobs the writer takes at once

    struct WriteJob {
        std::function<void(Connection&)> run;
        std::string_view label; // the event key and player of a player transaction
        AccountId account = 0;
        bool savepoint = false;
        std::exception_ptr error;
        std::uint32_t batch = 0; // the number of the batch that runs it, known as it is queued
    };
    void Submit(WriteJob& job);
    void WriteLoop();
    void RunBatch(const std::vector<WriteJob*>& batch);
    void CheckpointLoop();
    // Waits until the writer is between batches and keeps it there until ReleaseWriter.
    void HoldWriter();
    void ReleaseWriter();

    SqliteOptions _options;
    std::unique_ptr<ConnectionPool<Connection>> _pool;

    std::mutex _queueMutex;
    std::deque<WriteJob*> _queue;
    std::condition_variable _writerWake;
    bool _writerStopping = false;
    bool _holdWrites = false;            // the checkpointer empties the log meanwhile
    bool _writerBusy = false;            // a batch is being written
    std::condition_variable _writerIdle; // !_writerBusy, for a hold
    // Used only by the writer thread; always the same connection, so its page cache stays warm.
    std::unique_ptr<Connection> _writer;

    // Batches are numbered as the writer takes them; a job queued behind `n` full batches is in the
    // `n`-th after the one the writer takes next.
    std::uint32_t _nextBatch = 1; // under _queueMutex
    // Callers wait on the last batch done of their batch's parity, so one wake-up answers a whole batch
    // and the batch queued behind it sleeps on. A batch is done once the writer stopped touching its jobs.
    std::array<std::atomic<std::uint32_t>, 2> _doneBatch{};
    // Pages in the log after the writer's last commit, as SQLite reports them to OnLogCommit.
    std::atomic<int> _logFrames{0};
    static int OnLogCommit(void* store, sqlite3* db, const char* name, int frames);

    // WAL pages are copied back into the database by a thread of their own, so no request waits for it.
    std::mutex _checkpointMutex;
    std::condition_variable _checkpointWake;
    bool _stopping = false;
    std::atomic<bool> _checkpointerRunning{false};
    std::thread _checkpointer;

#if defined(FB_STORE_FAULTS)
    std::mutex _faultMutex;
    StoreFaultHook _faultHook;
    std::int64_t _batches = 0; // the writer's alone
#endif
    std::thread _writerThread; // last: it starts once everything it uses is made
};

} // namespace GameServer
