// The battles fought frame by frame: the client's routine nest written out step by step on the real
// routine scheduler and a virtual 60 Hz clock, with moves and animations as timed callbacks. Slow, and
// meant to be: the arithmetic re-simulation is checked against it.
#pragma once

#include "sim/BattleTables.h"
#include "sim/BattleTiming.h"
#include "sim/HeroStats.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace GameServer::Sim::Testing {

struct FrameSteppedSetup {
    const BattleTables* tables = nullptr;
    BattleTiming timing;
    // Within a frame, move arrivals and animation completions run before the routines (else after).
    bool callbacksBeforeRoutines = true;
    // The hero's stats as the client reads them at a frame: hit points at the start (of the stage, or of
    // each tower floor), the attack at every blow.
    std::function<HeroStats(std::int64_t frame)> hero;
};

struct FrameSteppedResult {
    int floorSent = 0;          // the event's floor attribute
    int heroHp = 0;             // the hero's hit points when the event went out
    std::int64_t sendFrame = 0; // counted from the frame of BattleStart
};

FrameSteppedResult FightStageFrames(const FrameSteppedSetup& setup, int stageIndex, int mode);

// draw() gives a number from 1 to 20 per draw, as the client's random source does. With stopAtFloor the
// player presses stop right after the frame in which that floor is first under way.
FrameSteppedResult FightInfinityFrames(const FrameSteppedSetup& setup, int startFloor,
                                       std::function<int()> draw,
                                       std::optional<int> stopAtFloor = std::nullopt);

} // namespace GameServer::Sim::Testing
