// The storage interface of the service. Two implementations: SQLite (one file, the embedded default)
// and PostgreSQL (many server nodes on one database). Every method is one transaction and may be
// called from any thread.
#pragma once

#include "server/store/PlayerState.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace GameServer {

// A token as stored: only the SHA-256 of its value.
struct TokenGrant {
    std::string hash; // hex of the SHA-256, 64 characters
    std::int64_t expiresAtMs = 0;
    // A retried sign-in's token, which its first try may have stored already: then it stays as it is.
    bool mayExist = false;
};

struct TokenRecord {
    AccountId accountId = 0;
    std::int64_t expiresAtMs = 0;
};

// What a new account starts with. An empty display name makes the store name the account
// "Player<id>".
struct NewAccount {
    std::string displayName;
    std::string country;
    PlayerState state; // accountId is assigned by the store
    std::int64_t createdAtMs = 0;
};

struct SignInResult {
    AccountId accountId = 0;
    bool created = false;
};

// Outcome of linking an identity to an existing account.
enum class ELinkResult {
    Linked,
    IdentityTaken, // the identity belongs to another account (maybe just now)
    ProviderTaken, // the account already holds another identity of this provider
    AccountNotFound,
};

// One change of a currency, written with the event that caused it.
struct LedgerEntry {
    AccountId accountId = 0;
    std::string eventKey;
    std::int32_t itemKey = 0; // 26 gold, 27 diamonds, 33 tickets
    std::int64_t delta = 0;
    std::int64_t balance = 0;
    std::int64_t atMs = 0;
};

struct PlayerTransactionResult {
    bool bestChanged = false;
    BestFloor best;
    PlayerProfile profile; // filled when bestChanged, for the leaderboard
};

class IStore {
public:
    virtual ~IStore() = default;

    // "sqlite" or "postgresql".
    virtual std::string Kind() const = 0;
    // True when other server nodes may write the same data (the leaderboard index then polls).
    virtual bool SharedAcrossNodes() const = 0;
    // Applies the migrations the schema lacks; safe to run from several nodes at once.
    virtual void Migrate() = 0;
    virtual int SchemaVersion() = 0;
    // Throws when the store cannot be reached.
    virtual void Ping() = 0;
    // A one-row write, committed as every other write is: throws when the store takes no writes (a full or
    // failing disk, a database that refuses them) while it may still answer reads.
    virtual void ProbeWrite(std::int64_t nowMs) = 0;
    // A count that grows with every suspension and every revocation of tokens, so a node that keeps
    // tokens it has checked knows when to check them again.
    virtual std::int64_t SignOutCount() = 0;

    // Accounts and tokens.
    // Finds the account of a device (by the hash of its id) or creates it from `seed`, and stores the
    // token for it, all in one transaction. A known device gets its country updated.
    virtual SignInResult SignInDevice(const std::string& deviceHash, const NewAccount& seed,
                                      const TokenGrant& token) = 0;
    virtual std::optional<AccountId> FindIdentity(std::string_view provider, std::string_view subject) = 0;
    // Creates an account owned by the identity and stores its token; if the identity was claimed by
    // another request meanwhile, stores the token for that account instead (created = false).
    virtual SignInResult CreateIdentityAccount(std::string_view provider, std::string_view subject,
                                               const NewAccount& seed, const TokenGrant& token) = 0;
    virtual ELinkResult LinkIdentity(std::string_view provider, std::string_view subject,
                                     AccountId accountId) = 0;
    virtual void StoreToken(AccountId accountId, const TokenGrant& token) = 0;
    virtual std::optional<TokenRecord> FindToken(const std::string& hash) = 0;
    virtual void PurgeExpiredTokens(std::int64_t nowMs) = 0;
    virtual std::optional<PlayerProfile> LoadProfile(AccountId accountId) = 0;
    // Sets the display name; an empty name keeps the stored one.
    virtual void UpdateDisplayName(AccountId accountId, const std::string& displayName) = 0;

    // Player state.
    // Loads the player's state, runs `body` on it and, unless read-only, writes back what it changed
    // (with ledger entries for the currencies, tagged `eventKey`) in the same transaction. Calls for
    // the same player never interleave, even across server nodes. If `body` throws, nothing is
    // written and the exception passes through. Throws ServiceError NotFound for an unknown player.
    virtual PlayerTransactionResult RunPlayerTransaction(AccountId accountId, std::string_view eventKey,
                                                         std::int64_t nowMs, bool readOnly,
                                                         const std::function<void(PlayerState&)>& body) = 0;

    // Leaderboard rows changed after `afterSeq` (all rows for 0), with their profiles.
    virtual std::vector<ScoreRow> LoadScores(std::int64_t afterSeq) = 0;

    // For audits and tests.
    virtual std::vector<LedgerEntry> LoadLedger(AccountId accountId) = 0;
    virtual std::int64_t CountAccounts() = 0;

    // Operators' side (metrics, floorbreaker-admin). A store without them throws ServiceError Internal.
    // Tokens not yet expired at `nowMs`.
    virtual std::int64_t CountTokens(std::int64_t nowMs);
    // Up to `limit` account ids above `afterId`, in order.
    virtual std::vector<AccountId> ListAccounts(AccountId afterId, std::size_t limit);
    // A suspended account may not sign in nor send events. Suspending also revokes its tokens.
    // Both answer false for an unknown account.
    virtual bool IsSuspended(AccountId accountId);
    virtual bool SetSuspended(AccountId accountId, bool suspended, const std::string& reason,
                              std::int64_t atMs);
    // Deletes the account's tokens; answers how many there were.
    virtual std::int64_t RevokeTokens(AccountId accountId);
    // Keeps the account's token `newestHash` and the `keep` - 1 others that expire last, deleting the
    // rest; answers how many went. Every store (and every wrapper of one) has it: the cap on live tokens
    // depends on it.
    virtual std::int64_t TrimTokens(AccountId accountId, const std::string& newestHash, std::size_t keep) = 0;
    // Takes the player off the leaderboard (best floor 0), visibly to every node; false when unranked.
    virtual bool RemoveScore(AccountId accountId);
};

} // namespace GameServer
