// The strongest hero of a battle and its reach, through the battle re-simulation.
#include "server/rules/BattleCheck.h"

#include "server/ServiceError.h"
#include "sim/FloorFight.h"
#include "sim/InfinitySim.h"
#include "sim/SimError.h"
#include "sim/StageSim.h"

#include <algorithm>
#include <optional>
#include <string>

namespace GameServer {

namespace {

// The client keeps a buff from its reply until its own clock passes the end time, so a device clock
// behind ours stretches it; the slack allows for that.
bool BuffMayHaveRun(std::int64_t endMs, std::int64_t battleBeganAfterMs, std::int64_t slackMs) {
    return endMs != 0 && endMs + slackMs > battleBeganAfterMs;
}

ServiceError SimFault(const Sim::SimError& e) {
    return ServiceError(EServiceError::Internal, "internal", std::string("re-simulation: ") + e.what());
}

} // namespace

Sim::HeroStats StrongestHero(const PlayerState& state, const Economy& economy) {
    const PlayerRecord& r = state.record;
    Sim::HeroBuild build;
    for (const auto& [invenId, item] : state.items) {
        const EquipmentInfo* info = economy.Equipment(item.itemKey);
        if (!info) continue;
        std::optional<Sim::Gear>& slot = info->weapon ? build.weapon : build.armor;
        const Sim::Gear gear{info->rowStat, item.grade};
        if (!slot || static_cast<std::int64_t>(gear.rowStat) + gear.level >
                         static_cast<std::int64_t>(slot->rowStat) + slot->level) {
            slot = gear;
        }
    }
    build.atkLevel = r.atk;
    build.hpLevel = r.hp;
    const std::int64_t slackMs = economy.Config().buffClockSlackSeconds * 1000;
    build.atkBuff = BuffMayHaveRun(r.atktime, r.lastBattleEndMs, slackMs);
    build.hpBuff = BuffMayHaveRun(r.hptime, r.lastBattleEndMs, slackMs);
    return Sim::ComputeHeroStats(build);
}

int MostStageFloors(const PlayerState& state, const Economy& economy, int stageIndex, int mode) {
    try {
        return Sim::SimulateStage(economy.Battles(), stageIndex, mode, StrongestHero(state, economy))
            .floorsCleared;
    } catch (const Sim::SimError& e) {
        throw SimFault(e);
    }
}

int HighestInfinityFloor(const PlayerState& state, const Economy& economy) {
    const std::int32_t start = state.record.infinitystage;
    if (start < 0 || start > Sim::kMaxInfinityFloor) {
        throw ServiceError(EServiceError::Internal, "internal",
                           "tower floor " + std::to_string(start) + " is outside what a run can start on");
    }
    try {
        return Sim::MaxInfinityFloor(start, StrongestHero(state, economy)).lastFloor;
    } catch (const Sim::SimError& e) {
        throw SimFault(e);
    }
}

} // namespace GameServer
