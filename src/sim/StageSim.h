// Re-simulation of a stage battle: ten floors, a monster each, the mode multiplying the monsters.
#pragma once

#include "sim/BattleTables.h"
#include "sim/BattleTiming.h"
#include "sim/HeroStats.h"

#include <cstdint>

namespace GameServer::Sim {

struct StageOutcome {
    int floorsCleared = 0;     // what "clearstage" sends as its floor, 0..10
    bool heroSurvived = false; // all ten floors cleared
    int heroHpLeft = 0;        // at or below 0 after a defeat
    // From the frame of BattleStart to the frame the clear-stage event goes out. The stage timeline has
    // no random part: bonus items drift beside it and nothing waits for them.
    std::int64_t frames = 0;
};

// stageIndex is the EStage value 0..4 (the clear-stage "stage" attribute modulo 5); mode is 1..3. The
// stage's outcome never shrinks as either hero stat grows, so stats that bound the run's stats from
// above give the most floors it could have cleared. Throws SimError for arguments out of range.
StageOutcome SimulateStage(const BattleTables& tables, int stageIndex, int mode, HeroStats hero,
                           const BattleTiming& timing = {});

// The EStage value of a clear-stage "stage" attribute (index + 5 x (mode - 1)).
constexpr int StageIndexOf(int eStage) {
    return ((eStage % 5) + 5) % 5;
}

} // namespace GameServer::Sim
