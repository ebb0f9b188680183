// Switches scenes through the loading scene: the loading scene is added over the current one, then it
// loads the target as the single scene behind its progress bar.
#pragma once

#include "core/Routine.h"
#include "core/SingletonMono.h"
#include "engine/object/Component.h"
#include "engine/object/SingletonMonoHost.h"

#include <memory>
#include <string>

namespace Engine {
class AsyncOperation;
}

namespace Varnel::Util::SceneController {

class SceneController : public Engine::Component, public Core::SingletonMono<SceneController> {
public:
    static constexpr const char* kLoadingScene = "SceneLoading";

    void SceneLoad(std::string previousScene, std::string currentScene);
    Core::Routine LoadSceneLoading();
    // Builds the loading scene ahead of a SceneLoad that is sure to come (the start scene's wait before
    // its switch), held back until then; the next LoadSceneLoading takes it, so the switch shows it a
    // frame sooner.
    void PrepareSceneLoading();

protected:
    void Awake() override;

private:
    std::shared_ptr<Engine::AsyncOperation> _prepared;
};

} // namespace Varnel::Util::SceneController
