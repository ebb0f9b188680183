// Diffing and checking player states for the stores.
#include "server/store/PlayerDiff.h"

#include "server/ServiceError.h"

#include <string>

namespace GameServer {

namespace {

// Compares a player's state before and after a change, and checks that a state may be stored.
// DiffPlayerState matches items by inventory id, sorts them into upserts and removals, and has
// LedgerFor derive the currency entries from the two records. CheckPlayerState works on its own
// and throws at the first rule it finds broken, so it has to run before the write it guards.
// Nothing is kept between calls.
ServiceError Broken(const std::string& what) {
    return ServiceError(EServiceError::Internal, "internal",
                        "refusing to store a broken player state: " + what);
}

void AddLedger(std::vector<LedgerEntry>& out, AccountId accountId, std::int32_t itemKey, std::int64_t before,
               std::int64_t after, std::string_view eventKey, std::int64_t nowMs) {
    if (before == after) return;
    // Gold going from 100 to 70 gives a delta of -30 and a balance of 70.
    out.push_back({accountId, std::string(eventKey), itemKey, after - before, after, nowMs});
}

} // namespace

std::vector<LedgerEntry> LedgerFor(AccountId accountId, const PlayerRecord& before, const PlayerRecord& after,
                                   std::string_view eventKey, std::int64_t nowMs) {
    std::vector<LedgerEntry> ledger;
    AddLedger(ledger, accountId, kGoldItemKey, before.gold, after.gold, eventKey, nowMs);
    AddLedger(ledger, accountId, kDiamondItemKey, before.diamond, after.diamond, eventKey, nowMs);
    AddLedger(ledger, accountId, kTicketItemKey, before.infinityticket, after.infinityticket, eventKey,
              nowMs);
    return ledger;
}

PlayerDiff DiffPlayerState(const PlayerState& before, const PlayerState& after, std::string_view eventKey,
                           std::int64_t nowMs) {
    PlayerDiff diff;
    diff.recordChanged = !(before.record == after.record);
    for (const auto& [id, item] : after.items) {
        auto it = before.items.find(id);
        // The end test must come first, since the iterator may only be read when the item existed
        // before.
        if (it == before.items.end() || !(it->second == item)) diff.upserts.push_back(item);
    }
    for (const auto& [id, item] : before.items) {
        if (!after.items.contains(id)) diff.removals.push_back(id);
    }
    diff.bestChanged = !(before.best == after.best);
    diff.ledger = LedgerFor(after.accountId, before.record, after.record, eventKey, nowMs);
    return diff;
}

void CheckPlayerState(const PlayerState& state) {
    const PlayerRecord& r = state.record;
    if (r.gold < 0 || r.diamond < 0 || r.infinityticket < 0) throw Broken("negative goods");
    if (r.nextInvenId < 1) throw Broken("inventory counter");
    for (const auto& [id, item] : state.items) {
        // The counter holds the next id to hand out, so with a counter of 5 only ids 1 to 4 can be
        // owned.
        if (id != item.invenId || id < 1 || id >= r.nextInvenId)
            throw Broken("inventory id " + std::to_string(id));
        if (item.itemKey <= 0 || item.count < 0) throw Broken("item " + std::to_string(id));
    }
    // Checks ownership only, not what kind of item the id names.
    if (r.weapon != 0 && !state.items.contains(r.weapon)) throw Broken("equipped weapon not owned");
    if (r.armor != 0 && !state.items.contains(r.armor)) throw Broken("equipped armour not owned");
    if (state.best.floor < 0) throw Broken("negative best floor");
}

} // namespace GameServer
