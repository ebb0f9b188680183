// Re-simulation of the infinity tower: one random monster a floor, the hero at full hit points on every
// floor, no last floor. A run ends where the hero falls or wherever the player stops it.
#pragma once

#include "sim/BattleTables.h"
#include "sim/BattleTiming.h"
#include "sim/HeroStats.h"

#include <cstdint>
#include <optional>

namespace GameServer::Sim {

struct InfinityReach {
    // The floor where a run from the start floor ends when fought to the end: the highest floor
    // "clearinfinity" can honestly send. Every floor from the start floor up to it can be sent too
    // (the stop button).
    int lastFloor = 0;
    // The hero wins every floor up to kMaxInfinityFloor; lastFloor is then that floor.
    bool unbounded = false;
};

// The monster draw decides only the skeleton and whether the monster walks, never a number of the
// fight, so the reach depends on the stats alone. Throws SimError for a start floor outside
// 0..kMaxInfinityFloor or stats below 1.
InfinityReach MaxInfinityFloor(int startFloor, HeroStats hero);

struct FrameSpan {
    std::int64_t fewest = 0; // the quickest monster drawn on every floor
    std::int64_t most = 0;   // the slowest
};

// From the frame of BattleStart to the frame the clear-infinity event goes out, for a run fought until
// the hero falls. Throws SimError when the hero is unbounded.
FrameSpan InfinityFallFrames(const BattleTables& tables, int startFloor, HeroStats hero,
                             const BattleTiming& timing = {});

// The fewest frames from BattleStart after which a run from startFloor can send `floor`: stopped as soon
// as that floor is under way, the quickest monsters drawn before it. None when no run from there can
// send that floor.
std::optional<std::int64_t> InfinityEarliestEnd(const BattleTables& tables, int startFloor, int floor,
                                                HeroStats hero, const BattleTiming& timing = {});

} // namespace GameServer::Sim
