// The steps of the new player's tutorial, in the order the tutorial screen leads through them.
#pragma once

namespace Varnel {

enum class ETutorial : int {
    None = 0,
    ClickInventory = 1,
    ItemCombine = 2,
    ClickStage = 3,
    BattleStart = 4,
    End = 5
};

} // namespace Varnel
