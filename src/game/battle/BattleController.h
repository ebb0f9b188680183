// The stage battle: up to ten floors, one monster each, against the hero. Started from the stage menu
// with BattleStart(stage); the difficulty comes from the stored "mode". At the end the floors cleared
// go to the backend ("clearstage") and its reply's rewards to the result screen.
#pragma once

#include "core/Routine.h"
#include "core/Scheduler.h"
#include "engine/anim/Tween.h"
#include "engine/object/Component.h"
#include "engine/object/Node.h"
#include "game/state/EMode.h"
#include "game/state/EStage.h"
#include "tables/ItemTable.h"
#include "tables/StageTable.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Engine {
class Text;
}

namespace Varnel {

class BackgroundController;
class UnitController;

class BattleController : public Engine::Component {
public:
    // Uniform in [min, max).
    using RandomSource = std::function<int(int min, int max)>;

    std::optional<Core::RoutineId> _coMain;
    int floor = 1;
    Engine::NodeRef bonusItemObj;
    // Set once a bonus item was made this run (the node itself may be gone by then).
    bool bonusItemMade = false;
    EMode eMode = EMode::Easy;
    std::shared_ptr<const StageTable::Data> floorData;
    Engine::NodeRef masterCanvas;
    Engine::ComponentRef<UnitController> _playerChar;
    Engine::ComponentRef<UnitController> _enemyChar;
    std::vector<std::shared_ptr<const ItemTable::Data>> enemyunits;
    Engine::ComponentRef<Engine::Text> floorText;
    Engine::ComponentRef<BackgroundController> backgroundController;
    int stage = 0;

    int eStage() const { return stage + 5 * static_cast<int>(eMode) - 5; }
    // The draws of the bonus roll; Utilize's random numbers unless a test replaces them.
    RandomSource random;

    // Refused (false, nothing changed) when the stage's ten floors, their monsters or their unit rows
    // are missing, or there is no hero to fight with.
    bool BattleStart(int stageIndex);
    // The stored "mode", kept within 1 and the mode the player has reached.
    static EMode StoredMode();

protected:
    void Start() override;

private:
    Core::Routine CoStage();
    Core::Routine CoBeginStage();
    Core::Routine CoFloor();
    Core::Routine CoBeginFloor();
    Core::Routine CoBattle();
    Core::Routine CoEndFloor();
    Core::Routine CoEndStage();
    void RollBonusItem();
    int Draw(int min, int max);
    Engine::TweenId _captionFade;
    int StageGroup() const { return ((eStage() % 5) + 5) % 5; }
};

} // namespace Varnel
