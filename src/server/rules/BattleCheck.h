// The anti-cheat bound of the battle events: the battles are deterministic, so the floors a hero can
// reach follow from its stats, and a claim above what the strongest hero the player could have fought
// with reaches is refused.
#pragma once

#include "server/rules/Economy.h"
#include "sim/HeroStats.h"
#include "server/store/PlayerState.h"

namespace GameServer {

// The strongest hero of a battle that ended now and began after the player's previous battle ended:
// the best weapon and armour the player owns (equipping one mid-battle is allowed), the upgrade levels,
// and each buff doubled when it may have been running at any moment of the battle.
Sim::HeroStats StrongestHero(const PlayerState& state, const Economy& economy);

// The most floors (0..10) that hero clears of stage `stageIndex` (0..4) in `mode` (1..3).
int MostStageFloors(const PlayerState& state, const Economy& economy, int stageIndex, int mode);

// The highest floor an infinity run from the player's tower floor can end on.
int HighestInfinityFloor(const PlayerState& state, const Economy& economy);

} // namespace GameServer
