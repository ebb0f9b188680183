// The anti-cheat bound of the battle events: the battles are deterministic, so the floors a hero can
// reach follow from its stats, and a claim above what the strongest hero the player could have fought
// with reaches is refused.
#pragma once

#include "server/rules/Economy.h"
#include "server/store/PlayerState.h"
#include "sim/HeroStats.h"

namespace GameServer {

// The strongest hero of a battle that ended now and began after the player's previous battle ended:
// the best weapon and armour the player owns (equipping one mid-battle is allowed), the upgrade levels,
// and each buff doubled when it may have been running at any moment of the battle.
Sim::HeroStats StrongestHero(const PlayerState& state, const Economy& economy);

// The most floors (0..10) that hero clears of stage `stageIndex` (0..4) in `mode` (1..3).
int MostStageFloors(const PlayerState& state, const Economy& economy, int stageIndex, int mode);

// The highest floor an infinity run from the player's tower floor can end on.
int HighestInfinityFloor(const PlayerState& state, const Economy& economy);

// The weakest hero the player could have fought with: the weakest weapon and armour owned (a slot is
// never empty), the upgrade levels (they never fall), no buff.
Sim::HeroStats WeakestHero(const PlayerState& state, const Economy& economy);

// The fewest floors of stage `stageIndex` in `mode` the weakest hero clears: an honest stage battle
// clears at least these (a stage cannot be left early).
int LeastStageFloors(const PlayerState& state, const Economy& economy, int stageIndex, int mode);

// The shortest time, in ms of the client's 60 Hz clock, a stage battle that cleared `floors` floors can
// take: the strongest hero's fewest blows on every cleared floor, one blow each way on the floor it fell
// on, every wait of the loop, walks of 1.0 s and attack animations of a single frame.
std::int64_t ShortestStageMs(const PlayerState& state, const Economy& economy, int stageIndex, int mode,
                             int floors);
// The same for an infinity run from the tower floor that sends `floor`.
std::int64_t ShortestInfinityMs(const PlayerState& state, const Economy& economy, int floor);

// Refuses a battle's end that came sooner after the previous battle's than `shortestMs` allows (less a
// margin for network delays). A first battle has nothing to measure from.
void CheckBattleTime(const PlayerRecord& record, std::int64_t nowMs, std::int64_t shortestMs);

} // namespace GameServer
