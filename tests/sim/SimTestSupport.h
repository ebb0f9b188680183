// Small battle tables for the re-simulation tests.
#pragma once

#include "sim/BattleTables.h"

#include <vector>

namespace GameServer::Sim::Testing {

// Every floor of every stage the same, unless a test changes some; the hero and monsters walk.
inline BattleTables::Stage UniformStage(FloorSpec floor) {
    BattleTables::Stage stage;
    stage.fill(floor);
    return stage;
}

inline BattleTables MakeTables(BattleTables::Stage stage, UnitSpec hero = {11, true},
                               std::vector<UnitSpec> tower = {{1, true}}) {
    std::array<BattleTables::Stage, BattleTables::kStageCount> stages;
    stages.fill(stage);
    return BattleTables(stages, hero, std::move(tower));
}

} // namespace GameServer::Sim::Testing
