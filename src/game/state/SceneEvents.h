// The scene system's notices that the game state listens to. The scene system raises them; the game
// document subscribes at its construction.
#pragma once

#include "core/Signal.h"

#include <string>

namespace Varnel {

enum class ESceneLoadMode : int { Single = 0, Additive = 1 };

class SceneEvents {
public:
    using SceneLoadedSignal = Core::Signal<std::string, ESceneLoadMode>;

    SceneEvents() = delete;

    // Raised once a scene has loaded, with its name and how it was loaded.
    static SceneLoadedSignal& SceneLoaded();
};

} // namespace Varnel
