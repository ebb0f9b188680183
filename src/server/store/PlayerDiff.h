// What a transaction changed in a player's state, so a store writes only that; and the checks every
// state passes before it is written.
#pragma once

#include "server/store/IStore.h"

#include <string_view>
#include <vector>

namespace GameServer {

struct PlayerDiff {
    bool recordChanged = false;
    std::vector<OwnedItem> upserts;     // new or changed items
    std::vector<std::int64_t> removals; // inventory ids
    bool bestChanged = false;
    std::vector<LedgerEntry> ledger;

    bool Empty() const { return !recordChanged && upserts.empty() && removals.empty() && !bestChanged; }
};

PlayerDiff DiffPlayerState(const PlayerState& before, const PlayerState& after, std::string_view eventKey,
                           std::int64_t nowMs);

// Ledger entries for each currency that differs between the two records.
std::vector<LedgerEntry> LedgerFor(AccountId accountId, const PlayerRecord& before, const PlayerRecord& after,
                                   std::string_view eventKey, std::int64_t nowMs);

// Throws ServiceError Internal when a state breaks an invariant (negative goods, an equipped id that is
// not owned, inventory ids out of step), so a faulty rule can never store it.
void CheckPlayerState(const PlayerState& state);

} // namespace GameServer
