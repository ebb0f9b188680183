// The infinity tower: one random monster a floor, floor after floor, from the floor the last run ended
// on. A run ends when the hero falls or the player presses stop (EndStage); the floor it ended on goes to
// the backend ("clearinfinity"), whose reply stores it and ranks the player.
#pragma once

#include "core/Routine.h"
#include "core/Scheduler.h"
#include "engine/anim/Tween.h"
#include "engine/object/Component.h"
#include "engine/object/Node.h"
#include "tables/ItemTable.h"
#include "tables/StageTable.h"

#include <functional>
#include <memory>
#include <optional>

namespace Engine {
class Text;
}

namespace Varnel {

class InfinityStageResultUI;
class UnitController;

class InfinityController : public Engine::Component {
public:
    using RandomSource = std::function<int(int min, int max)>;

    std::optional<Core::RoutineId> _coMain;
    int floor = 1;
    std::shared_ptr<const StageTable::Data> floorData;
    Engine::ComponentRef<UnitController> _playerChar;
    Engine::ComponentRef<UnitController> _enemyChar;
    Engine::ComponentRef<Engine::Text> floorText;
    std::shared_ptr<const ItemTable::Data> enemyData;
    // Where the floor goes before "InfinityResult" is shown; found by element when not set.
    Engine::ComponentRef<InfinityStageResultUI> resultUI;
    // The monster draws; Utilize's random numbers unless a test replaces them.
    RandomSource random;

    bool IsInfinityBattle() const { return _coMain.has_value(); }
    // The clear-infinity event has gone out and its reply has not been handled yet.
    bool IsReportPending() const { return _reportPending; }
    int enemyATK() const { return MonsterATK(floor); }

    // The tower's monster on a floor, in single precision: hit points floor x 1.4 - 0.5 rounded half
    // to even, the blow floor^1.2 cut down. Defined for floors from 0; larger floors saturate.
    static int MonsterHP(int floor);
    static int MonsterATK(int floor);

    // Refused (false) while a run goes on or its report waits for the reply, so a double tap spends
    // one run and a late reply never lands on a new one.
    bool BattleStart();
    // Ends the run at once, sending the floor under way; nothing when no run goes on.
    void EndStage();

protected:
    void Start() override;

private:
    Core::Routine CoRun();
    Core::Routine CoBeginStage();
    Core::Routine CoFloor();
    Core::Routine CoBeginFloor();
    Core::Routine CoBattle();
    Core::Routine CoEndFloor();
    Core::Routine CoEndStage();
    void SendReport();
    int Draw(int min, int max);

    bool _reportPending = false;
    bool _ending = false;
    Engine::TweenId _captionFade;
};

} // namespace Varnel
