// What the battle asks of the main screen: show a damage number where a unit was struck. The main
// screen implements it; until one is registered (or found as the "Main" element of "SceneMain") the
// numbers are simply not shown.
#pragma once

#include "engine/render/Types.h"

namespace Varnel {

class IBattleHud {
public:
    virtual ~IBattleHud() = default;
    // `worldPosition` is the struck unit's position on the battle field (world units).
    virtual void SetDmgText(Engine::Vec2 worldPosition, int damaged) = 0;
};

class BattleHud {
public:
    BattleHud() = delete;
    // Borrowed; the owner clears it (Set(nullptr)) before it goes.
    static void Set(IBattleHud* hud);
    static IBattleHud* Get();
    // The registered hud, else a component implementing IBattleHud on the first "Main" element of
    // "SceneMain".
    static IBattleHud* Find();
};

} // namespace Varnel
