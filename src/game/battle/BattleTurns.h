// The floor fight both battle loops share: attack turns that alternate, the hero first, until one side
// is down; the floor that follows; and leaving the battle. The stage and the tower differ in three
// checks, named in TurnRules.
#pragma once

#include "core/Routine.h"
#include "core/Scheduler.h"

#include <functional>
#include <optional>

namespace Varnel {

class UnitController;

struct TurnRules {
    // Stage: a monster already down (a floor row of 0 hit points) is not struck; the tower's hero
    // strikes once even at a monster of 0 hit points.
    bool heroStrikesOnlyStandingMonster = false;
    // Stage: a hero down after its own turn does not wait for the monster's.
    bool heroCheckedAfterOwnTurn = false;
    // Tower: the floor advances only over a fallen monster; the stage asks only that the hero stands.
    bool advanceNeedsMonsterDown = false;
};

inline constexpr TurnRules kStageTurns{.heroStrikesOnlyStandingMonster = true,
                                       .heroCheckedAfterOwnTurn = true};
inline constexpr TurnRules kTowerTurns{.advanceNeedsMonsterDown = true};

// The pause after a floor's fight, before the next floor begins.
inline constexpr double kFloorEndSeconds = 1.0;

// The hero's blow now: GetPlayerATK() of the hero unit's record.
int HeroBlow(const UnitController& hero);

// One floor's fight after a frame's wait. Each turn ends only when its attacker is home again, so blows
// never overlap; `monsterBlow` is read as each monster turn starts. The units must outlive the routine
// (they are the owner's).
Core::Routine CoBattle(UnitController* hero, UnitController* enemy, std::function<int()> monsterBlow,
                       TurnRules rules);

// The floor to fight next once this one's fight has ended; never past the largest int.
int FloorAfterFight(int floor, const UnitController& hero, const UnitController& enemy, TurnRules rules);

// The first steps of either loop's end: the run is over before the battle flag falls (screens that
// watch the flag may start the next run at once), and the enemy leaves the field.
void LeaveBattle(std::optional<Core::RoutineId>& coMain, UnitController* enemy);

void StopAllSounds();

} // namespace Varnel
