// Shared checks and grants of the event rules.
#include "server/rules/RuleSupport.h"

#include "server/rules/ReplyFormat.h"

#include <algorithm>
#include <limits>
#include <string>

namespace GameServer {

namespace {

// Holds the checks, draws and balance changes the event handlers share, working directly on the
// player's state. A failed check calls Refuse, which throws, so handlers can call these in
// sequence without testing results. The balance changes test before they write, and the
// advertisement functions agree on what counts as today.
constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;
constexpr std::int32_t kStagesPerMode = 5;
// Stages count from 0 across all modes, so the last is 3 * 5 - 1 = 14.
constexpr std::int32_t kLastStage = 3 * kStagesPerMode - 1;

} // namespace

// Ownership is checked before the kind of item. The returned item pointer leads into state.items,
// so it must not be used after that entry is erased; itemcombine copies the item first.
OwnedEquipment RequireEquipment(PlayerState& state, const Economy& economy, std::int64_t invenId,
                                std::string_view attribute) {
    auto it = state.items.find(invenId);
    if (it == state.items.end()) {
        Refuse(std::string(attribute) + " " + std::to_string(invenId) + " is not an item this player owns");
    }
    const EquipmentInfo* info = economy.Equipment(it->second.itemKey);
    if (!info) Refuse(std::string(attribute) + " " + std::to_string(invenId) + " is not equipment");
    return OwnedEquipment{&it->second, info};
}

bool IsEquipped(const PlayerRecord& record, std::int64_t invenId) {
    // Id 0 never counts as worn, even when a slot holds 0.
    return invenId != 0 && (record.weapon == invenId || record.armor == invenId);
}

std::int32_t EquipmentCount(const PlayerState& state, const Economy& economy) {
    return static_cast<std::int32_t>(
        std::count_if(state.items.begin(), state.items.end(),
                      [&](const auto& entry) { return economy.Equipment(entry.second.itemKey) != nullptr; }));
}

OwnedItem& GrantEquipment(PlayerState& state, std::int32_t itemKey, std::int32_t level) {
    return state.AddItem(OwnedItem{0, itemKey, level, 0, 1, 0});
}

std::int32_t DrawFrom(std::span<const std::int32_t> pool, std::mt19937_64& random) {
    // Both bounds are inclusive. The pool must not be empty, because size() - 1 would wrap around.
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    return pool[pick(random)];
}

int DrawRarity(const EconomyConfig& config, std::mt19937_64& random) {
    std::int64_t sum = 0;
    for (std::int32_t weight : config.drawWeights)
        sum += weight;
    std::int64_t roll = std::uniform_int_distribution<std::int64_t>(0, sum - 1)(random);
    // Walks the weights, taking each off the roll until it falls inside one. With weights 50, 30,
    // 15, 4, 1 a roll of 85 becomes 35, then 5, which is below 15, so the rarity is 3.
    for (int r = 0; r < static_cast<int>(config.drawWeights.size()); ++r) {
        if (roll < config.drawWeights[r]) return r + 1;
        roll -= config.drawWeights[r];
    }
    return static_cast<int>(config.drawWeights.size());
}

void AddGold(PlayerRecord& record, std::int64_t amount) {
    // Compares with the room left, because adding first could overflow a signed value, which is
    // undefined.
    if (amount > std::numeric_limits<std::int64_t>::max() - record.gold) Refuse("gold would overflow");
    record.gold += amount;
}

void AddCount(std::int32_t& balance, std::int64_t amount, std::string_view what) {
    // The sum is formed in 64 bits, so it can exceed the 32-bit limit and be caught before
    // narrowing.
    if (static_cast<std::int64_t>(balance) + amount > std::numeric_limits<std::int32_t>::max()) {
        Refuse(std::string(what) + " would overflow");
    }
    balance = static_cast<std::int32_t>(balance + amount);
}

void SpendGold(PlayerRecord& record, std::int64_t amount) {
    if (record.gold < amount) {
        Refuse("needs " + std::to_string(amount) + " gold, has " + std::to_string(record.gold));
    }
    record.gold -= amount;
}

void SpendDiamonds(PlayerRecord& record, std::int64_t amount) {
    if (record.diamond < amount) {
        Refuse("needs " + std::to_string(amount) + " diamonds, has " + std::to_string(record.diamond));
    }
    record.diamond = static_cast<std::int32_t>(record.diamond - amount);
}

void CountAdvertisement(PlayerRecord& record, const EconomyConfig& config, std::int64_t nowMs) {
    // Whole days of the server's clock: the count restarts when this number changes, not 24 hours
    // after the first advertisement.
    const std::int64_t today = nowMs / kDayMs;
    if (record.adDay != today) {
        record.adDay = today;
        record.adCount = 0;
    }
    if (record.adCount >= config.adsPerDay) {
        Refuse("the " + std::to_string(config.adsPerDay) + " advertisement rewards of today are used up");
    }
    ++record.adCount;
}

std::int32_t AdsLeftToday(const PlayerRecord& record, const EconomyConfig& config, std::int64_t nowMs) {
    // A count from another day is read as 0 without resetting the record, so the read-only getItem
    // can use this too.
    const std::int32_t used = record.adDay == nowMs / kDayMs ? record.adCount : 0;
    // If the limit is lowered below the count already used, say 3 against 5, the answer is 0
    // rather than -2.
    return std::max(0, config.adsPerDay - used);
}

// Also clears runBonusPaid, which clearstage leaves alone for a claim below the weakest hero's
// floors by setting only the end time.
void EndBattle(PlayerRecord& record, std::int64_t nowMs) {
    record.lastBattleEndMs = nowMs;
    record.runBonusPaid = 0;
}

std::int32_t ReportedStage(const PlayerRecord& record) {
    // Clearing stage 14 raises the record to 15, which is no stage; the client is still told 14.
    return std::min(record.stage, kLastStage);
}

nlohmann::json GoodsWithoutTickets(const PlayerRecord& record) {
    return nlohmann::json::array(
        {GoodsEntry(kGoldItemKey, record.gold), GoodsEntry(kDiamondItemKey, record.diamond)});
}

} // namespace GameServer
