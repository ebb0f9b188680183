// Hero stats through the same rule the client's item records use.
#include "sim/HeroStats.h"

#include "sim/SimError.h"
#include "tables/ItemTable.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace GameServer::Sim {
namespace {

// GetWeaponATK / GetArmorHP: the row's stat plus the owned level, saturated.
std::optional<int> EquipStat(const std::optional<Gear>& gear) {
    if (!gear) return std::nullopt;
    const std::int64_t sum = static_cast<std::int64_t>(gear->rowStat) + gear->level;
    return static_cast<int>(
        std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

HeroStats ComputeHeroStats(const HeroBuild& build) {
    return HeroStats{
        Varnel::ItemTableData::HeroStat(EquipStat(build.weapon), build.atkLevel, build.atkBuff),
        Varnel::ItemTableData::HeroStat(EquipStat(build.armor), build.hpLevel, build.hpBuff),
    };
}

void ValidateHeroStats(const HeroStats& hero) {
    if (hero.atk < 1 || hero.hp < 1) {
        throw SimError("battle: the hero's atk and hp must be at least 1 (got " + std::to_string(hero.atk) +
                       " and " + std::to_string(hero.hp) + ")");
    }
}

} // namespace GameServer::Sim
