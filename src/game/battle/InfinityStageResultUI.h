// The infinity result ("InfinityResult" in "SceneMain"): the floor the run ended on, and the player's
// rank that the run's reply brought.
#pragma once

#include "engine/object/Component.h"
#include "engine/object/Node.h"
#include "game/screens/UIBase.h"

namespace Engine {
class Button;
class Text;
} // namespace Engine

namespace Varnel {

class UnitController;

class InfinityStageResultUI : public UIBase {
public:
    static constexpr const char* kElement = "InfinityResult";

    Engine::ComponentRef<UnitController> player;
    Engine::Text* mainText = nullptr;
    // Set by the infinity loop before the screen is shown.
    int floor = 0;
    Engine::Button* closeBtn = nullptr;
    // "Rank {0}" with the player record's rank; empty while the player is unranked.
    Engine::Text* rankText = nullptr;

    void Init() override;
    void AfterShow() override;

    // The first one in the loaded scenes, hidden or not.
    static InfinityStageResultUI* Find();

private:
    bool _initialised = false;
};

} // namespace Varnel
