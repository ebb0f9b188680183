// Checks and grants the event rules share: owned equipment, room, goods arithmetic that cannot wrap,
// the daily advertisement count, the per-battle state, and the replies built from them.
#pragma once

#include "server/rules/Economy.h"
#include "server/rules/RuleContext.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <random>
#include <span>
#include <string_view>

namespace GameServer {

// An owned piece of equipment and its row.
struct OwnedEquipment {
    OwnedItem* item = nullptr;
    const EquipmentInfo* info = nullptr;
};

// The equipment under `invenId`; refuses an id the player does not own or that is no equipment.
OwnedEquipment RequireEquipment(PlayerState& state, const Economy& economy, std::int64_t invenId,
                                std::string_view attribute);
bool IsEquipped(const PlayerRecord& record, std::int64_t invenId);
// Owned items that are equipment: what the inventory limit counts.
std::int32_t EquipmentCount(const PlayerState& state, const Economy& economy);
// A new piece of equipment under a new inventory id, at owned level (grade) 0; `level` is the entry's
// "level", which no client rule reads.
OwnedItem& GrantEquipment(PlayerState& state, std::int32_t itemKey, std::int32_t level);

// One entry of a pool, uniformly. The pool must not be empty.
std::int32_t DrawFrom(std::span<const std::int32_t> pool, std::mt19937_64& random);
// A rarity 1..5 by the configured draw weights.
int DrawRarity(const EconomyConfig& config, std::mt19937_64& random);

// Goods changes that refuse the event rather than wrap or go below zero.
void AddGold(PlayerRecord& record, std::int64_t amount);
void AddCount(std::int32_t& balance, std::int64_t amount, std::string_view what);
void SpendGold(PlayerRecord& record, std::int64_t amount);
void SpendDiamonds(PlayerRecord& record, std::int64_t amount);

// Counts one rewarded advertisement against the player's daily limit (UTC days of the server's clock);
// refuses the event once the day's limit is used up.
void CountAdvertisement(PlayerRecord& record, const EconomyConfig& config, std::int64_t nowMs);
// The rewarded advertisements still paid today (UTC) by the server's clock.
std::int32_t AdsLeftToday(const PlayerRecord& record, const EconomyConfig& config, std::int64_t nowMs);

// A battle (stage or infinity run) has ended now: the next one begins after this, without a bonus item
// paid yet.
void EndBattle(PlayerRecord& record, std::int64_t nowMs);

// Stage progress as the client is told it. Once every stage is cleared the stored progress is one past
// the last stage; the client opens a stage by the progress modulo 5, so it is shown the last stage,
// which opens all of them.
std::int32_t ReportedStage(const PlayerRecord& record);

// "GOODS" without the ticket entry, for replies after which the client adds tickets itself.
nlohmann::json GoodsWithoutTickets(const PlayerRecord& record);

} // namespace GameServer
