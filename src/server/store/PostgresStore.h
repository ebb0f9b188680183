// The PostgreSQL store, for many stateless server nodes on one database. Player writes are one
// statement each, guarded by the row's version: a write made from a state that another node changed
// meanwhile is refused by the database and retried from a fresh read, so no two writes ever build on
// the same state. That also lets a node start a write from the state it wrote last (one round trip
// instead of two). A read-only event starts from the kept state too once a one-column look at the row's
// version shows it current.
//
// Writes that arrive together commit together: a node gathers them into batches, each one transaction,
// so many players' writes share one commit. A write that lost to another node leaves the batch unchanged
// (its versioned UPDATE matches no row) and is retried alone.
#pragma once

#include "server/store/ConnectionPool.h"
#include "server/store/IStore.h"
#include "server/store/StoreFaults.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pqxx {
class transaction_base;
}

namespace GameServer {

struct PlayerDiff;

struct PostgresOptions {
    std::string connection; // a libpq connection string or postgresql:// URI
    std::size_t poolSize = 32;
    bool synchronousCommit = true;     // off trades the last moments of commits on a crash for speed
    std::size_t cachedPlayers = 10000; // states kept to start writes from; 0 turns the cache off
    // Time limits, so a database that stops answering holds a request for a bounded time: opening a
    // connection, each call (its statements are ended by the server, and by us when the server itself
    // is stuck), and the wait for a pooled connection.
    std::chrono::milliseconds connectTimeout{5000};
    std::chrono::milliseconds statementTimeout{10000};
    std::chrono::milliseconds poolWait{10000};
    // Group commit: up to `batchSize` player writes in one transaction (1 commits each alone). A batch
    // that starts while others are running waits up to `batchWait` for more writes to join it; one that
    // starts on an idle node goes at once. At most `batchesInFlight` batches run at a time.
    std::size_t batchSize = 64;
    std::chrono::microseconds batchWait{200};
    std::size_t batchesInFlight = 8;
};

class PostgresStore final : public IStore {
public:
    explicit PostgresStore(PostgresOptions options);
    ~PostgresStore() override;

    std::string Kind() const override { return "postgresql"; }
    bool SharedAcrossNodes() const override { return true; }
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

    // Player writes waiting for a batch; for tests that line writes up behind a held batch.
    std::size_t QueuedWrites();

#if defined(FB_STORE_FAULTS)
    // Calls `hook` before each statement of every later job; an empty hook ends that. Tests only.
    void SetFaultHook(StoreFaultHook hook);
#endif

    struct Connection;
    class Watchdog;

private:
    struct CachedPlayer {
        PlayerState state;
        std::int64_t version = 0;
    };

    // One player write, alone or in a batch.
    struct WriteJob {
        enum class EState { Queued, Running, Done };
        enum class EOutcome { Written, Conflict, Missing, Failed };
        AccountId account = 0;
        std::string_view eventKey;
        std::string statement;
        std::vector<std::string> params;
        // Work other than a player write (a sign-in): runs its statements and tells how it went.
        std::function<EOutcome(pqxx::transaction_base&)> run;
        bool bare = false;        // the row alone: the UPDATE's row count answers
        bool withProfile = false; // the statement answers the profile too (the best floor changed)
        // Set by the batch under the batch mutex; the rest is read only once the state is Done.
        EState state = EState::Queued;
        EOutcome outcome = EOutcome::Failed;
        PlayerProfile profile;
        std::exception_ptr error;
        std::condition_variable wake;
    };

    PlayerTransactionResult LockedPlayerTransaction(AccountId accountId, std::string_view eventKey,
                                                    std::int64_t nowMs,
                                                    const std::function<void(PlayerState&)>& body);
    // Runs the write in the node's next batch, or alone when batching is off; returns once it committed or
    // failed.
    void Submit(WriteJob& job);
    void RunAlone(WriteJob& job);
    void RunBatch(std::vector<WriteJob*>& jobs);
    static WriteJob::EOutcome ExecWrite(pqxx::transaction_base& tx, WriteJob& job);
    // The statement and parameters of a write of `diff`, made from the state at `version`.
    static void DescribeWrite(WriteJob& out, std::int64_t version, const PlayerState& after,
                              const PlayerDiff& diff, std::int64_t nowMs);

    // `job` and `account` name the work for the fault hook (a player transaction's event key and player).
    template <typename Fn> auto WithConnection(Fn&& fn, std::string_view job = {}, AccountId account = 0);
    std::shared_ptr<const CachedPlayer> Cached(AccountId accountId);
    void Remember(AccountId accountId, std::shared_ptr<const CachedPlayer> player);
    void Forget(AccountId accountId);

    PostgresOptions _options;
    std::unique_ptr<ConnectionPool<Connection>> _pool;
    std::unique_ptr<Watchdog> _watchdog;
    // Least recently used first, so the players in play stay while the rest make room.
    using CacheOrder = std::list<AccountId>;
    struct CacheEntry {
        std::shared_ptr<const CachedPlayer> player;
        CacheOrder::iterator order;
    };
    std::mutex _cacheMutex;
    CacheOrder _cacheOrder;
    std::unordered_map<AccountId, CacheEntry> _cache;

    std::mutex _batchMutex;
    std::condition_variable _gatherWake; // a gathering batch: the queue filled up
    std::deque<WriteJob*> _queued;
    std::size_t _batchesRunning = 0;

#if defined(FB_STORE_FAULTS)
    std::mutex _faultMutex;
    StoreFaultHook _faultHook;
#endif
};

} // namespace GameServer
