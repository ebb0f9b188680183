// The strongest hero of a battle and its reach, through the battle re-simulation.
#include "server/rules/BattleCheck.h"

#include "server/ServiceError.h"
#include "server/rules/RuleContext.h"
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
    // An end time of 0 means no buff. With a slack of 5,000 ms, a buff ending at 10,000 may still
    // have run in a battle that began after 12,000, since 15,000 is later, but not in one that
    // began after 16,000.
    return endMs != 0 && endMs + slackMs > battleBeganAfterMs;
}

// Nothing of a battle is shorter than these: the Parts fix the walks (1.0 s) and the waits, and an
// attack animation lasts at least a frame.
Sim::BattleTiming QuickestTiming() {
    Sim::BattleTiming timing;
    timing.defaultAttackFrames = 1;
    return timing;
}

std::int64_t MsOfFrames(std::int64_t frames) {
    // Multiplying first keeps the precision, and the division rounds down, so a minimum time is
    // never overstated. At 60 frames per second, for instance, 100 frames would give 1,666 ms.
    return frames * 1000 / Sim::BattleTiming::kFramesPerSecond;
}

// Reported as an internal error rather than a refusal: the simulation failed, which says nothing
// about the player's claim.
ServiceError SimFault(const Sim::SimError& e) {
    return ServiceError(EServiceError::Internal, "internal", std::string("re-simulation: ") + e.what());
}

} // namespace

// Builds an upper bound: the best weapon and best armor among all owned items, whatever is
// equipped, with each buff that may still have run.
Sim::HeroStats StrongestHero(const PlayerState& state, const Economy& economy) {
    const PlayerRecord& r = state.record;
    Sim::HeroBuild build;
    for (const auto& [invenId, item] : state.items) {
        const EquipmentInfo* info = economy.Equipment(item.itemKey);
        if (!info) continue;
        std::optional<Sim::Gear>& slot = info->weapon ? build.weapon : build.armor;
        const Sim::Gear gear{info->rowStat, item.grade};
        // The sum is widened to 64 bits so it cannot overflow. An item with stat 10 and grade 3
        // scores 13 and beats one with stat 12 and grade 0; on a tie the first one found stays.
        if (!slot || static_cast<std::int64_t>(gear.rowStat) + gear.level >
                         static_cast<std::int64_t>(slot->rowStat) + slot->level) {
            slot = gear;
        }
    }
    build.atkLevel = r.atk;
    build.hpLevel = r.hp;
    const std::int64_t slackMs = economy.Config().buffClockSlackSeconds * 1000;
    // The end of the previous battle is the earliest this one can have begun. If there was none,
    // that time is 0 and any buff with a positive end time counts.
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
    // Checked before simulating, so a bad stored floor is reported with its number; 0 and
    // kMaxInfinityFloor are both accepted.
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

// The counterpart of StrongestHero: the lowest sum per slot wins and no buff is set. A slot stays
// empty only when the player owns no known item for it, so with items scoring 13 and 12 the one at
// 12 is used.
Sim::HeroStats WeakestHero(const PlayerState& state, const Economy& economy) {
    Sim::HeroBuild build;
    for (const auto& [invenId, item] : state.items) {
        const EquipmentInfo* info = economy.Equipment(item.itemKey);
        if (!info) continue;
        std::optional<Sim::Gear>& slot = info->weapon ? build.weapon : build.armor;
        const Sim::Gear gear{info->rowStat, item.grade};
        if (!slot || static_cast<std::int64_t>(gear.rowStat) + gear.level <
                         static_cast<std::int64_t>(slot->rowStat) + slot->level) {
            slot = gear;
        }
    }
    build.atkLevel = state.record.atk;
    build.hpLevel = state.record.hp;
    return Sim::ComputeHeroStats(build);
}

int LeastStageFloors(const PlayerState& state, const Economy& economy, int stageIndex, int mode) {
    try {
        return Sim::SimulateStage(economy.Battles(), stageIndex, mode, WeakestHero(state, economy))
            .floorsCleared;
    } catch (const Sim::SimError& e) {
        throw SimFault(e);
    }
}

// Adds up a lower bound in frames, with the strongest hero and the quickest timing, for a run that
// cleared the given number of floors.
std::int64_t ShortestStageMs(const PlayerState& state, const Economy& economy, int stageIndex, int mode,
                             int floors) {
    using Sim::BattleTiming;
    constexpr int kBossEvery = 5;
    const Sim::BattleTables& tables = economy.Battles();
    const BattleTiming timing = QuickestTiming();
    const Sim::HeroStats hero = StrongestHero(state, economy);
    const std::int64_t heroTurn = timing.TurnFrames(tables.Hero());
    std::int64_t frames = BattleTiming::kFrameWait; // begin-stage
    // One floor beyond those cleared is included, the one the hero fell on: 3 cleared floors cost
    // rows 1 to 4. The cap means a full clear adds no such floor.
    for (int floor = 1; floor <= std::min(floors + 1, Sim::BattleTables::kFloorCount); ++floor) {
        const Sim::FloorSpec& row = tables.Floor(stageIndex, floor);
        const std::int64_t monsterTurn = timing.TurnFrames(row.monster);
        std::int64_t heroTurns = 1, monsterTurns = 1; // the floor the hero fell on: one blow each at least
        if (floor <= floors) {
            const std::int64_t monsterHp = static_cast<std::int64_t>(row.hp) * mode;
            // Rounds up to whole blows. With 100 hp, mode 2 and attack 30, the monster has 200 hp
            // and (200 + 29) / 30 gives 7 hero turns. The monster gets 6, as it dies on the
            // seventh blow before answering.
            heroTurns = std::max<std::int64_t>(1, (monsterHp + hero.atk - 1) / hero.atk);
            monsterTurns = heroTurns - 1;
        }
        // Every fifth floor costs one more second wait.
        frames += BattleTiming::kFrameWait + (floor % kBossEvery == 0 ? BattleTiming::kSecondWait : 0) +
                  BattleTiming::kFrameWait + heroTurns * heroTurn + monsterTurns * monsterTurn +
                  BattleTiming::kSecondWait;
    }
    return MsOfFrames(frames + BattleTiming::kFrameWait);
}

std::int64_t ShortestInfinityMs(const PlayerState& state, const Economy& economy, int floor) {
    try {
        const auto frames = Sim::InfinityEarliestEnd(economy.Battles(), state.record.infinitystage, floor,
                                                     StrongestHero(state, economy), QuickestTiming());
        // No result becomes 0. Given to CheckBattleTime, that allows down to -1,000 ms, so it
        // refuses no battle ending at or after the previous one.
        return frames ? MsOfFrames(*frames) : 0;
    } catch (const Sim::SimError& e) {
        throw SimFault(e);
    }
}

void CheckBattleTime(const PlayerRecord& record, std::int64_t nowMs, std::int64_t shortestMs) {
    // Without a previous end there is nothing to measure from, so a first battle passes.
    if (record.lastBattleEndMs == 0) return;
    // Both ends cross the network: the previous one may have been slower on its way than this one.
    constexpr std::int64_t kDelayMarginMs = 1000;
    // A tenth and the delay margin are taken off: a shortest time of 20,000 ms allows 17,000, so
    // 16,999 is refused and 17,000 passes.
    const std::int64_t allowed = shortestMs - shortestMs / 10 - kDelayMarginMs;
    const std::int64_t took = nowMs - record.lastBattleEndMs;
    if (took < allowed) {
        // The message quotes the full shortest time, not the reduced limit that was applied.
        Refuse("this battle ended " + std::to_string(took) +
               " ms after the previous one; it takes at least " + std::to_string(shortestMs) + " ms");
    }
}

} // namespace GameServer
