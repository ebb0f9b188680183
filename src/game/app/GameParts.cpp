// The subsystems that add to the main scene, in drawing order. Each adds its part here.
#include "game/app/MainSceneParts.h"
#include "game/battle/layout/BattleFieldLayout.h"

namespace Varnel {

void RegisterGameParts() {
    MainSceneParts::Add("battle",
                        [](MainSceneContext& main) { BattleFieldLayout::BuildMainScenePart(main.scene, main.canvas); });
    MainSceneParts::SetPlayerUnitBinder(&BattleFieldLayout::BindPlayerUnit);
}

} // namespace Varnel
