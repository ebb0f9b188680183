// Switches scenes through the loading scene: the loading scene is added over the current one, then it
// loads the target as the single scene behind its progress bar.
#pragma once

#include "core/Routine.h"
#include "core/SingletonMono.h"
#include "engine/object/Component.h"
#include "engine/object/SingletonMonoHost.h"

#include <string>

namespace Varnel::Util::SceneController {

class SceneController : public Engine::Component, public Core::SingletonMono<SceneController> {
public:
    static constexpr const char* kLoadingScene = "SceneLoading";

    void SceneLoad(std::string previousScene, std::string currentScene);
    Core::Routine LoadSceneLoading();

protected:
    void Awake() override;
};

} // namespace Varnel::Util::SceneController
