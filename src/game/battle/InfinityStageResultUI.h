// The infinity result ("InfinityResult" in "SceneMain"): the floor the run ended on.
#pragma once

#include "engine/object/Component.h"
#include "engine/object/Node.h"

namespace Engine {
class Button;
class Text;
}

namespace Varnel {

class UnitController;

class InfinityStageResultUI : public Engine::Component {
public:
    Engine::ComponentRef<UnitController> player;
    Engine::Text* mainText = nullptr;
    // Set by the infinity loop before the screen is shown.
    int floor = 0;
    Engine::Button* closeBtn = nullptr;

    void Init();
    void AfterShow();

    // The first one in the loaded scenes, hidden or not.
    static InfinityStageResultUI* Find();

private:
    bool _initialised = false;
};

} // namespace Varnel
