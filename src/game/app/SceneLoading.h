// The loading scene's driver: loads the target scene as the single scene with activation held, fills
// the progress bar to 1 over one second, and lets the target in once both are done, so the bar is on
// screen for at least a second.
#pragma once

#include "core/Routine.h"
#include "game/app/SceneBase.h"

#include <string>

namespace Engine {
class Node;
class Slider;
} // namespace Engine

namespace Varnel {

class SceneLoading : public SceneBase {
public:
    static constexpr const char* kSceneName = "SceneLoading";
    static constexpr float kBarSeconds = 1.0f;

    Engine::Slider* _progress = nullptr;
    // Under the backdrop, hidden: where the target's pictures are drawn for one frame once it is built.
    Engine::Node* _prepare = nullptr;

    Core::Routine LoadScene(std::string sceneName);

protected:
    void Start() override;

private:
    // Puts the main scene's pictures under `_prepare` and shows it; false when there are none.
    bool ShowPicturesOnce();
};

} // namespace Varnel
