// The new player's tutorial: a dark overlay with a hole over the thing to touch next, a caption and a
// pointing hand. Each state fits the hole to its target; End clears GameDocument::IsTutorial and hides
// the overlay. The state is set by whoever reaches a step (the tabs, a combine, the stage menu); the
// order is not checked.
#pragma once

#include "game/screens/UIBase.h"
#include "game/state/ETutorial.h"

namespace Engine {
class CutoutOverlay;
class Node;
} // namespace Engine

namespace Varnel {

class TutorialUI : public UIBase {
public:
    static constexpr const char* kElement = "Tutorial";
    static constexpr const char* kCategory = "SceneMain";

    Engine::CutoutOverlay* unMask = nullptr;
    Engine::Node* touchImg = nullptr;
    // What the hole fits in each state; the main screen's layout supplies them.
    Engine::Node* inventoryBtn = nullptr;
    Engine::Node* itemdragRect = nullptr;
    Engine::Node* stageBtn = nullptr;
    Engine::Node* stage01Btn = nullptr;
    Engine::Node* battleStart = nullptr;
    Engine::Node* itemcombine = nullptr;

    void Init() override;

    ETutorial GetETutorial() const { return eTutorial; }
    void SetETutorial(ETutorial state);

protected:
    void LateUpdate() override;

private:
    void Point(const char* term, bool above, Engine::Node* target);

    ETutorial eTutorial = ETutorial::None;
    Engine::Node* _target = nullptr;
};

} // namespace Varnel
