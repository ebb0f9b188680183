// What floorbreaker-admin does, on any store: read a player, audit the ledger, grant or take goods with a
// reason, suspend and restore, revoke tokens, take a player off the leaderboard.
#pragma once

#include "server/store/IStore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace GameServer::Admin {

struct PlayerReport {
    AccountId accountId = 0;
    PlayerProfile profile;
    PlayerState state;
    bool suspended = false;
    std::vector<LedgerEntry> recentLedger; // oldest first
};

// None for an unknown account.
std::optional<PlayerReport> ShowPlayer(IStore& store, AccountId accountId, std::size_t ledgerRows);
std::string FormatReport(const PlayerReport& report);

struct AuditFinding {
    AccountId accountId = 0;
    std::string problem;
};
struct AuditResult {
    std::int64_t accounts = 0;
    std::vector<AuditFinding> findings;
};
// For every account and currency: the ledger's rows chain (each balance is the one before plus its
// delta, from 0), and the last balance and the sum of deltas are what the player holds.
AuditResult AuditLedger(IStore& store);

// Goods by the amount to add; negative amounts take. The reason is written to the ledger with each row
// ("admin: <reason>"). Throws std::invalid_argument for an empty or overlong reason, nothing to change,
// an unknown account, or goods that would go below zero; nothing is written then.
struct GoodsChange {
    std::int64_t gold = 0;
    std::int64_t diamond = 0;
    std::int64_t tickets = 0;
};
void ChangeGoods(IStore& store, AccountId accountId, const GoodsChange& change, const std::string& reason,
                 std::int64_t nowMs);

// The ledger tag of an operator's change for `reason`; throws std::invalid_argument for a bad reason.
std::string LedgerKeyFor(const std::string& reason);

} // namespace GameServer::Admin
