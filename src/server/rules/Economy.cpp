// Preparing the rules' balance from the configuration and the tables.
#include "server/rules/Economy.h"

#include "server/store/PlayerState.h"
#include "sim/FloorFight.h"
#include "sim/SimError.h"
#include "tables/TableManager.h"

#include <string>

namespace GameServer {

namespace {

// Turns the configuration and the balance tables into lookup structures once, in the constructor,
// and afterwards only answers const queries from them. The construction steps depend on their
// order: equipment and draw pools are filled first, because the draw weights, stage rewards and
// starting items are then checked against them. Each failed check ends in a ConfigError, so a
// caller never holds a half-built economy. The lookups answer unknown keys and out-of-range
// rarities, stages or floors with null, an empty span or 0 instead of throwing.
[[noreturn]] void Misfit(const std::string& what) {
    throw ConfigError("economy: " + what);
}

} // namespace

Economy::Economy(const EconomyConfig& config, const Varnel::TableSet& tables) : _config(config) {
    if (!tables.ItemTable || !tables.EquipTable || !tables.StageTable || !tables.ShopTable ||
        !tables.UnitTable) {
        Misfit("the item, equipment, stage, shop and unit tables are all needed");
    }
    if (config.upgradeGoldPerLevel < 0 || config.combineGold < 0 || config.adGoldMin < 0 ||
        config.adGoldPerLevel < 0 || config.bonusGold < 0 || config.drawDiamonds < 0 ||
        config.adTickets < 0 || config.bonusDiamond < 0 || config.bonusTickets < 0) {
        Misfit("prices and rewards may not be negative");
    }
    if (config.inventoryLimit < 1) Misfit("the inventory limit must be at least 1");
    if (config.adsPerDay < 0) Misfit("the daily advertisement limit may not be negative");
    if (config.buffSeconds < 1) Misfit("a buff must last at least one second");
    if (config.buffClockSlackSeconds < 0) Misfit("the buff clock slack may not be negative");

    for (const auto& [itemKey, row] : *tables.ItemTable) {
        if (row->type != Varnel::EItemType::Item) continue;
        // The equipment row is reached through the item row's tablekey, while everything kept here
        // is filed under the item key.
        const auto equip = tables.EquipTable->Get(row->tablekey);
        if (!equip) Misfit("item " + std::to_string(itemKey) + " has no equipment row");
        if (equip->grade < 1 || equip->grade > kRarityCount) {
            Misfit("item " + std::to_string(itemKey) + " has rarity " + std::to_string(equip->grade) +
                   ", not 1..5");
        }
        const bool weapon = equip->type == Varnel::EEquipType::Weapon;
        _equipment[itemKey] = EquipmentInfo{weapon, equip->grade, weapon ? equip->atk : equip->hp};
        // Pools are indexed by rarity minus one, so the range check above must come before this
        // access.
        _drawPools[equip->grade - 1].push_back(itemKey);
    }

    std::int64_t weightSum = 0;
    for (int r = 0; r < kRarityCount; ++r) {
        const std::int32_t weight = config.drawWeights[r];
        if (weight < 0) Misfit("draw weights may not be negative");
        // A weighted rarity with an empty pool would sooner or later send DrawFrom a pool with
        // nothing to pick. Weight 0 is allowed for such a rarity, since it is never drawn.
        if (weight > 0 && _drawPools[r].empty()) {
            Misfit("rarity " + std::to_string(r + 1) + " has a draw weight but no equipment");
        }
        weightSum += weight;
    }
    // DrawRarity rolls in 0..sum-1, a range that exists only when the sum is at least 1.
    if (weightSum <= 0) Misfit("the draw weights add up to nothing");

    for (int mode = 1; mode <= kModeCount; ++mode) {
        const auto& rewards = config.stageRewards[mode - 1];
        if (rewards.empty()) Misfit("mode " + std::to_string(mode) + " has no stage rewards");
        for (std::int32_t itemKey : rewards) {
            // Relies on the equipment map filled above; clearstage grants these keys as equipment
            // without checking them again.
            if (!Equipment(itemKey)) Misfit("stage reward " + std::to_string(itemKey) + " is not equipment");
        }
    }

    for (const auto& [shopKey, row] : *tables.ShopTable) {
        // Rows with another pay type are skipped, so Offer returns null for them and
        // getgoldfromdiamond refuses them.
        if (row->paytype != Varnel::EPayType::Diamond) continue;
        if (row->consume < 0 || row->rewardcount < 0)
            Misfit("shop row " + std::to_string(shopKey) + " is negative");
        _offers[shopKey] = ShopOffer{row->consume, row->rewardcount};
    }

    for (int s = 0; s < Sim::BattleTables::kStageCount; ++s) {
        for (int f = 1; f <= Sim::BattleTables::kFloorCount; ++f) {
            const auto row = tables.StageTable->Get(Varnel::StageTable::FloorKey(s, f));
            if (!row) Misfit("stage " + std::to_string(s) + " has no floor " + std::to_string(f));
            // A floor pays its Easy gold only when gold is its reward.
            const std::int64_t gold = row->rewardkey == kGoldItemKey ? row->rewardcount : 0;
            if (gold < 0)
                Misfit("stage " + std::to_string(s) + " floor " + std::to_string(f) + " pays negative gold");
            // A running sum over the floors, with slot 0 left at its initial zero. Floors paying
            // 10, 0 and 20 give 10, 10 and 30, so StageGold needs one lookup instead of a loop.
            _stageGold[s][f] = _stageGold[s][f - 1] + gold;
        }
    }

    // The tutorial combines two of the starting items: the starting gold must pay for the cheapest pair.
    std::int64_t cheapestPair = -1;
    // Tries every pair once. The match conditions and the price follow itemcombine: same rarity,
    // slot and level, at combineGold times level plus one. With combineGold 100, a level 0 pair
    // costs 100 and a level 2 pair 300. The value -1 means no pair has been found yet.
    for (std::size_t i = 0; i < config.startItems.size(); ++i) {
        for (std::size_t j = i + 1; j < config.startItems.size(); ++j) {
            const StartingItem &a = config.startItems[i], &b = config.startItems[j];
            const EquipmentInfo *x = Equipment(a.itemKey), *y = Equipment(b.itemKey);
            if (!x || !y || x->rarity != y->rarity || x->weapon != y->weapon || a.grade != b.grade) continue;
            const std::int64_t price = config.combineGold * (static_cast<std::int64_t>(a.grade) + 1);
            if (cheapestPair < 0 || price < cheapestPair) cheapestPair = price;
        }
    }
    if (cheapestPair > config.startGold) {
        Misfit("the starting gold (" + std::to_string(config.startGold) +
               ") does not pay for combining the " + "starting items (" + std::to_string(cheapestPair) + ")");
    }
    if (config.startInfinityStage < 0 || config.startInfinityStage > Sim::kMaxInfinityFloor) {
        Misfit("the starting tower floor is outside 0.." + std::to_string(Sim::kMaxInfinityFloor));
    }

    // A SimError is rethrown as a ConfigError, so tables the battles cannot use are reported like
    // every other misfit.
    try {
        _battles = std::make_unique<Sim::BattleTables>(Sim::BattleTables::FromTables(tables));
    } catch (const Sim::SimError& e) {
        Misfit(e.what());
    }
}

// The pointer leads into the map, which does not change after construction, so it stays valid as
// long as this object lives.
const EquipmentInfo* Economy::Equipment(std::int32_t itemKey) const {
    auto it = _equipment.find(itemKey);
    return it == _equipment.end() ? nullptr : &it->second;
}

const ShopOffer* Economy::Offer(std::int32_t shopKey) const {
    auto it = _offers.find(shopKey);
    return it == _offers.end() ? nullptr : &it->second;
}

std::span<const std::int32_t> Economy::DrawPool(int rarity) const {
    if (rarity < 1 || rarity > kRarityCount) return {};
    return _drawPools[rarity - 1];
}

std::span<const std::int32_t> Economy::StageRewards(int mode) const {
    if (mode < 1 || mode > kModeCount) return {};
    return _config.stageRewards[mode - 1];
}

std::int64_t Economy::StageGold(int stageIndex, int floors, int mode) const {
    if (stageIndex < 0 || stageIndex >= Sim::BattleTables::kStageCount || floors < 0 ||
        floors > Sim::BattleTables::kFloorCount) {
        return 0;
    }
    // The table holds the mode 1 gold and the mode multiplies it: 30 gold becomes 90 in mode 3.
    // Only stage and floors are checked here; the mode must already be in range.
    return _stageGold[stageIndex][floors] * mode;
}

} // namespace GameServer
