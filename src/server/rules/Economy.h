// The balance the rules read, prepared once from the configuration and the tables: the equipment rows
// by item key, the draw pools by rarity, each stage's gold by floors cleared, the stage reward pools and
// the battles' view of the tables. Building it checks that the configuration fits the tables.
#pragma once

#include "server/Config.h"
#include "sim/BattleTables.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace Varnel {
struct TableSet;
}

namespace GameServer {

// One equipment row as the rules need it: which slot it fits, its rarity and the stat it gives before
// the owned level (atk for a weapon, hp for an armour).
struct EquipmentInfo {
    bool weapon = true;
    std::int32_t rarity = 0; // 1..5, D..S
    std::int32_t rowStat = 0;
};

struct ShopOffer {
    std::int32_t diamonds = 0; // consume
    std::int64_t gold = 0;     // rewardcount
};

class Economy {
public:
    static constexpr int kRarityCount = 5;
    static constexpr int kModeCount = 3;

    // Throws ConfigError naming what does not fit.
    Economy(const EconomyConfig& config, const Varnel::TableSet& tables);

    const EconomyConfig& Config() const { return _config; }
    // Null for any item key that is not equipment.
    const EquipmentInfo* Equipment(std::int32_t itemKey) const;
    // Null for a shop key that is not a diamond offer.
    const ShopOffer* Offer(std::int32_t shopKey) const;
    // Equipment item keys of a rarity (1..5), in table order; empty when the tables hold none.
    std::span<const std::int32_t> DrawPool(int rarity) const;
    // The items a full clear in `mode` (1..3) draws from.
    std::span<const std::int32_t> StageRewards(int mode) const;
    // Gold for the first `floors` floors (0..10) of stage `stageIndex` (0..4) in `mode` (1..3).
    std::int64_t StageGold(int stageIndex, int floors, int mode) const;
    const Sim::BattleTables& Battles() const { return *_battles; }

private:
    EconomyConfig _config;
    std::unordered_map<std::int32_t, EquipmentInfo> _equipment;
    std::unordered_map<std::int32_t, ShopOffer> _offers;
    std::array<std::vector<std::int32_t>, kRarityCount> _drawPools;
    // Easy gold of floors 1..f, by stage and f = 0..10.
    std::array<std::array<std::int64_t, Sim::BattleTables::kFloorCount + 1>, Sim::BattleTables::kStageCount>
        _stageGold{};
    std::unique_ptr<Sim::BattleTables> _battles;
};

} // namespace GameServer
