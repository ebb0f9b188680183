// The game backend as a plain C++ service: sign-in, events and the leaderboard, free of any
// transport. The HTTP API (api/) and the client's embedded backend both call it, from any number of
// worker threads at once. Failures are thrown as ServiceError.
#pragma once

#include "server/Config.h"
#include "server/auth/IdentityProvider.h"
#include "server/leaderboard/Leaderboard.h"
#include "server/rules/Economy.h"
#include "server/rules/RuleRegistry.h"
#include "server/store/IStore.h"
#include "tables/TableManager.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace GameServer {

class DevIdentityProvider;

struct DeviceAuthRequest {
    std::string deviceId; // 1 to 128 printable ASCII characters
    std::string country;  // as the client reports it, up to 16 of A-Z a-z 0-9 - _
};

struct GameServicesRequest {
    std::string code;        // the authorization code of the game-services sign-in
    std::string displayName; // the signed-in account's name (an e-mail address)
    std::string redirectUri;
    bool doNotLink = false;
    bool switchIfPossible = true;
    bool errorOnSwitch = false;
    std::string bearerToken; // the current (guest) player's token, empty when none
    // The code is held, not spent, once the sign-in succeeds: the caller settles it with SettleCode once
    // it knows whether the answer reached the client. Otherwise it is spent on success.
    bool holdCode = false;
};

// An authentication reply: the token, whether this request created the account, and the script data
// {"version": <client version>}.
struct AuthReply {
    AccountId accountId = 0;
    std::string token;
    bool newPlayer = false;
    nlohmann::json script;
};

struct EventRequest {
    std::string key;
    Attributes attrs;
};

struct HealthReport {
    bool ok = false;
    std::string store;
    int schemaVersion = 0;
    std::size_t leaderboardSize = 0;
    std::string problem; // why not ok
};

struct ServiceHooks {
    // Milliseconds since 1970-01-01 UTC; the system clock when empty. Tests pass a clock they move.
    std::function<std::int64_t()> clock;
    // The game-services identity provider. When empty, the development provider serves if the
    // configuration turns it on; otherwise game-services sign-in is refused.
    std::unique_ptr<IIdentityProvider> identityProvider;
    // Balance tables already loaded; when empty they are read from the configuration's tables_dir
    // (the shipped tables when that is empty too).
    std::shared_ptr<const Varnel::TableSet> tables;
    // Seeds the rules' draws (random items, stage drops): the same seed and the same events in the same
    // order give the same results. Empty: a generator per thread seeded from the system, as players need.
    // For tools that replay play, such as the balance tool.
    std::optional<std::uint64_t> randomSeed;
};

class Service {
public:
    static constexpr std::int64_t kMaxLeaderboardCount = 100;
    // How long a checked token is trusted before the store is asked again (revocation, suspension).
    static constexpr std::int64_t kTokenRecheckMs = 10'000;
    // How often the store's count of sign-outs is read: a suspension or a revocation made anywhere (by
    // floorbreaker-admin, by another node) reaches every node's checked tokens within this.
    static constexpr std::int64_t kSignOutCheckMs = 500;
    // How often Health writes to the store; in between it answers with the last write's outcome.
    static constexpr std::int64_t kWriteProbeMs = 1000;
    // Replies kept per player for retried events: a client retries only its latest.
    static constexpr std::size_t kRecentReplies = 8;

    // Loads the tables and checks the economy against them, migrates the store and loads the
    // leaderboard from it. Throws ConfigError for a configuration that does not fit the tables.
    Service(ServerConfig config, std::unique_ptr<IStore> store, ServiceHooks hooks = {});
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // `requestId`: the client's id of this sign-in, 1 to 64 of A-Z a-z 0-9 - _ . : (empty: none). The same
    // id from the same device gives the same token, so a sign-in retried after an unknown outcome adds
    // no token and finds the account its first try made.
    AuthReply DeviceAuth(const DeviceAuthRequest& request, const std::string& requestId = {});
    AuthReply GameServicesConnect(const GameServicesRequest& request);
    // Runs one event for the token's player and answers its script data. `requestId` is the client's id
    // of the event, 1 to 64 of A-Z a-z 0-9 - _ . : (empty: none): an event that changes the player and
    // repeats one of its recent ids is answered with the first reply and changes nothing.
    nlohmann::json Event(const std::string& token, const EventRequest& request,
                         const std::string& requestId = {});
    // The top `count` entries of a leaderboard (rank counted from 1).
    std::vector<LeaderboardEntry> LeaderboardData(const std::string& token, std::string_view code,
                                                  std::int64_t count);
    // The leaderboard from memory alone, or nullopt when answering needs the store (a token not checked
    // lately, other nodes' scores due to be read): a caller that must never wait for the store (an I/O
    // thread) then hands the request to one that may. Throws as LeaderboardData for a bad code or count.
    std::optional<std::vector<LeaderboardEntry>>
    LeaderboardDataFromMemory(const std::string& token, std::string_view code, std::int64_t count);
    // Whether the store answers reads and takes writes. Called by one thread at a time.
    HealthReport Health();

    // The token's account; throws ServiceError Unauthorized for a missing, unknown or expired token.
    AccountId Authenticate(const std::string& token);
    // The token's account when the cache vouches for it, without asking the store; else nullopt.
    std::optional<AccountId> AuthenticateCached(const std::string& token);

    // A held game-services code (GameServicesRequest::holdCode) is spent when its answer reached the
    // client, else given back for the client's retry.
    void SettleCode(const std::string& code, bool answered);

    // The development identity provider when it is the one in use, else null.
    DevIdentityProvider* DevIdentity() const { return _devIdentity; }
    // Handlers may be added before the service takes requests, not while it does.
    RuleRegistry& Rules() { return _rules; }
    IStore& Store() { return *_store; }
    const ServerConfig& Config() const { return _config; }
    const Varnel::TableSet& Tables() const { return *_tables; }
    std::int64_t NowMs() const { return _clock(); }

private:
    TokenGrant NewGrant(std::string& token) const;
    NewAccount NewAccountSeed(const std::string& displayName, const std::string& country) const;
    AuthReply Reply(AccountId accountId, std::string token, bool created) const;
    void MaybeSyncLeaderboard();
    // The account of a game-services identity, linked, switched to or made as the request asks.
    AuthReply SignInIdentity(const GameServicesRequest& request, const Identity& identity,
                             std::optional<AccountId> current);
    // Throws ServiceError Forbidden "account_suspended" for a suspended account (and drops its tokens).
    void RefuseSuspended(AccountId accountId);
    void MaybePurgeTokens();
    // Forgets every checked token once the store counts a sign-out this node has not seen.
    void MaybeCheckSignOuts();
    // Revokes the account's oldest tokens beyond the configured cap, keeping the one just issued.
    void CapTokens(AccountId accountId, const TokenGrant& grant);
    std::mutex& PlayerLock(AccountId accountId);

    ServerConfig _config;
    std::unique_ptr<IStore> _store;
    std::function<std::int64_t()> _clock;
    std::unique_ptr<IIdentityProvider> _identityProvider;
    DevIdentityProvider* _devIdentity = nullptr;
    std::shared_ptr<const Varnel::TableSet> _tables;
    // Set only with ServiceHooks::randomSeed; the rules then draw from it one event at a time.
    std::optional<std::mt19937_64> _seededRandom;
    std::mutex _seededRandomMutex;
    std::unique_ptr<const Economy> _economy; // the rules' balance, prepared from the two above
    RuleRegistry _rules;
    Leaderboard _leaderboard;

    // Requests for one player take turns here before they reach the store.
    std::array<std::mutex, 1024> _playerLocks;

    // Tokens already checked, by hash. Operators revoke tokens and suspend accounts in the store, maybe
    // from another process, so a hit older than kTokenRecheckMs is checked there again.
    struct CachedToken {
        TokenRecord record;
        std::int64_t checkedAtMs = 0;
    };
    std::shared_mutex _tokenMutex;
    std::unordered_map<std::string, CachedToken> _tokenCache;

    std::mutex _signOutMutex;
    std::int64_t _signOuts = 0; // under _signOutMutex
    std::atomic<std::int64_t> _signOutsCheckedMs{0};

    std::int64_t _lastWriteProbeMs = 0; // Health's alone
    bool _writesOk = true;

    std::mutex _syncMutex;
    std::atomic<std::int64_t> _lastSyncMs{0};
    std::int64_t _syncSeq = 0;
    std::atomic<std::int64_t> _lastPurgeMs{0};
};

} // namespace GameServer
