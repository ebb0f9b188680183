// The PostgreSQL store, for many stateless server nodes on one database. Player writes are one
// statement each, guarded by the row's version: a write made from a state that another node changed
// meanwhile is refused by the database and retried from a fresh read, so no two writes ever build on
// the same state. That also lets a node start a write from the state it wrote last (one round trip
// instead of two). A read-only event starts from the kept state too once a one-column look at the row's
// version shows it current.
#pragma once

#include "server/store/ConnectionPool.h"
#include "server/store/IStore.h"
#include "server/store/StoreFaults.h"

#include <chrono>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace GameServer {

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
    bool SetSuspended(AccountId accountId, bool suspended, const std::string& reason, std::int64_t atMs) override;
    std::int64_t RevokeTokens(AccountId accountId) override;
    std::int64_t TrimTokens(AccountId accountId, const std::string& newestHash, std::size_t keep) override;
    bool RemoveScore(AccountId accountId) override;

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

#if defined(FB_STORE_FAULTS)
    std::mutex _faultMutex;
    StoreFaultHook _faultHook;
#endif
};

} // namespace GameServer
