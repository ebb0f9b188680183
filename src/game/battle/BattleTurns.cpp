// The attack turns and floor rules the stage loop and the tower share.
#include "game/battle/BattleTurns.h"

#include "engine/services/AudioManager.h"
#include "game/battle/UnitController.h"
#include "game/state/GameDocument.h"
#include "game/state/ItemTableGameRules.h"

#include <limits>

namespace Varnel {

int HeroBlow(const UnitController& hero) {
    // The hero unit's own record, read at the moment of the blow; the owned hero record until the scene
    // has dressed the unit.
    if (const auto& record = hero.unitData.Value()) return GetPlayerATK(*record);
    const auto owned = GameDocument::Instance().GetHero();
    return owned ? GetPlayerATK(*owned) : 1;
}

Core::Routine CoBattle(UnitController* hero, UnitController* enemy, std::function<int()> monsterBlow,
                       TurnRules rules) {
    co_await Core::NextFrame();
    // The turns are built before they are awaited: a capturing lambda inside a co_await expression
    // miscompiles with GCC 12.
    const auto heroStrike = [hero, enemy] {
        enemy->GetHit(HeroBlow(*hero));
        hero->ReturnMove([hero] { hero->PlayAnimation("Idle", true); });
    };
    while (true) {
        if (!rules.heroStrikesOnlyStandingMonster || enemy->hp > 0) {
            Core::Routine heroTurn = hero->Move(enemy, heroStrike);
            co_await Core::Run(std::move(heroTurn));
        }
        if (enemy->hp <= 0) co_return;
        if (rules.heroCheckedAfterOwnTurn && hero->hp <= 0) co_return;
        const int blow = monsterBlow();
        const auto monsterStrike = [hero, blow] { hero->GetHit(blow); };
        Core::Routine monsterTurn = enemy->Move(hero, monsterStrike);
        co_await Core::Run(std::move(monsterTurn));
        if (hero->hp <= 0) co_return;
    }
}

int FloorAfterFight(int floor, const UnitController& hero, const UnitController& enemy, TurnRules rules) {
    const bool won = hero.hp > 0 && (!rules.advanceNeedsMonsterDown || enemy.hp <= 0);
    return won && floor < std::numeric_limits<int>::max() ? floor + 1 : floor;
}

void LeaveBattle(std::optional<Core::RoutineId>& coMain, UnitController* enemy) {
    coMain.reset();
    GameDocument::Instance().IsBattle.SetValue(false);
    if (enemy != nullptr) enemy->SetVisible(false);
}

void StopAllSounds() {
    if (auto* audio = Engine::AudioManager::Current()) audio->StopAll();
}

} // namespace Varnel
