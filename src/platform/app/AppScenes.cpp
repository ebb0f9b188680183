#include "AppScenes.h"

#include "AppServices.h"
#include "engine/anim/Tween.h"
#include "engine/loop/Application.h"
#include "engine/scene/SceneManager.h"

#include <cmath>

namespace Engine {

void RegisterAppScenes(SceneManager& scenes, AppServices& services) {
    RegisterGalleryScene(scenes);
}

std::string DefaultScene() {
    return kGalleryScene;
}

int SettleFrames(const std::string& scene) {
    if (scene == kGalleryScene) return static_cast<int>(std::ceil(kGallerySettleSeconds * 60.0)) + 1;
    return 30;
}

bool RunUntilSettled(Application& app, int minFrames, int maxFrames) {
    constexpr int kQuietFrames = 30;
    int frames = 0;
    int quiet = 0;
    return app.RunUntil(
        [&] {
            ++frames;
            quiet = app.Tweens().ActiveCount() == 0 ? quiet + 1 : 0;
            return frames >= minFrames && quiet >= kQuietFrames;
        },
        maxFrames);
}

} // namespace Engine
