// The stage loop folded into strike counts, with the frames of every wait the loop makes.
#include "sim/StageSim.h"

#include "sim/FloorFight.h"
#include "sim/SimError.h"

#include <string>

namespace GameServer::Sim {

StageOutcome SimulateStage(const BattleTables& tables, int stageIndex, int mode, HeroStats hero,
                           const BattleTiming& timing) {
    if (stageIndex < 0 || stageIndex >= BattleTables::kStageCount) {
        throw SimError("battle: stage index " + std::to_string(stageIndex) + " is not 0..4");
    }
    if (mode < 1 || mode > 3) throw SimError("battle: mode " + std::to_string(mode) + " is not 1..3");
    ValidateHeroStats(hero);
    timing.Validate();

    constexpr int kBossEvery = 5;
    const std::int64_t heroTurn = timing.TurnFrames(tables.Hero());
    StageOutcome outcome;
    std::int64_t heroHp = hero.hp;
    // begin-stage waits a frame before the first floor.
    std::int64_t frames = BattleTiming::kFrameWait;
    for (int floor = 1; floor <= BattleTables::kFloorCount; ++floor) {
        const FloorSpec& row = tables.Floor(stageIndex, floor);
        const FloorFight fight = FightStageFloor(heroHp, hero.atk, static_cast<std::int64_t>(row.hp) * mode,
                                                 static_cast<std::int64_t>(row.atk) * mode);
        // begin-floor's frame, the boss production, the battle's first frame, the turns, end-floor's 1.0 s.
        frames += BattleTiming::kFrameWait + (floor % kBossEvery == 0 ? BattleTiming::kSecondWait : 0) +
                  BattleTiming::kFrameWait + fight.heroTurns * heroTurn +
                  fight.monsterTurns * timing.TurnFrames(row.monster) + BattleTiming::kSecondWait;
        heroHp = fight.heroHpLeft;
        if (!fight.heroWon) break;
        ++outcome.floorsCleared;
    }
    // end-stage waits a frame, then sends.
    outcome.frames = frames + BattleTiming::kFrameWait;
    outcome.heroSurvived = outcome.floorsCleared == BattleTables::kFloorCount;
    outcome.heroHpLeft = static_cast<int>(heroHp);
    return outcome;
}

} // namespace GameServer::Sim
