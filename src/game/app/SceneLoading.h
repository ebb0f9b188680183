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
    // Under the backdrop: where the target's pictures are drawn for a frame once it is built.
    Engine::Node* _prepare = nullptr;

    Core::Routine LoadScene(std::string sceneName);

protected:
    void Start() override;

private:
    // Shows the main scene's pictures (a corner of each), or its backdrops as it draws them, in a new
    // group under `_prepare`; null when there are none.
    Engine::Node* ShowPicturesOnce(bool backdrops);
};

} // namespace Varnel
