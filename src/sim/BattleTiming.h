// The battle timeline on the client's 60 Hz frame clock. Only the lengths the assets and the engine decide
// are settings here; the waits the battle loops make themselves are fixed.
//
// A turn started by a loop in frame F: the turn waits one frame; a walking unit then walks 1.0 s; its
// "Attack" plays; the blow lands when "Attack" completes; the walk home (1.0 s, also for a unit that does
// not walk) ends the turn, and the loop goes on `turnEndLag` frames after that arrival.
#pragma once

#include "sim/BattleTables.h"

#include <cstdint>
#include <unordered_map>

namespace GameServer::Sim {

struct BattleTiming {
    static constexpr int kFramesPerSecond = 60;
    // The loops' own waits: one frame, and 1.0 s (after every floor, and the boss production).
    static constexpr int kFrameWait = 1;
    static constexpr int kSecondWait = kFramesPerSecond;

    // A 1.0 s move, there or home.
    int walkFrames = kFramesPerSecond;
    // 0 when movement arrivals run before the routines within a frame, 1 when after.
    int turnEndLag = 0;
    // The "Attack" animation's length by the unit's item key, and for skeletons not listed.
    int defaultAttackFrames = kFramesPerSecond / 2;
    std::unordered_map<int, int> attackFrames;

    // The frames an animation or move of `seconds` takes: it ends on the first frame at which that much
    // time has passed.
    static int FramesOf(double seconds);

    int AttackFrames(int itemKey) const;
    // From the frame a loop starts the turn to the frame it goes on.
    std::int64_t TurnFrames(const UnitSpec& unit) const;
    // From the frame a loop starts the turn to the frame the blow lands.
    std::int64_t BlowFrames(const UnitSpec& unit) const;

    // Throws SimError for a negative lag or a walk or attack shorter than one frame.
    void Validate() const;
};

} // namespace GameServer::Sim
