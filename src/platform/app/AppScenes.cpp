/*
 * Runs an application until its tweens have stayed idle for 30 checks in a row.
 */
#include "AppScenes.h"

#include "AppServices.h"
#include "engine/anim/Tween.h"
#include "engine/loop/Application.h"
#include "engine/scene/SceneManager.h"

#include <cmath>

namespace Engine {

bool RunUntilSettled(Application& app, int minFrames, int maxFrames) {
    constexpr int kQuietFrames = 30;
    int frames = 0;
    int quiet = 0;
    return app.RunUntil(
        [&] {
            ++frames;
            // One active tween restarts the count, so a short gap between two animations does not
            // pass for rest.
            quiet = app.Tweens().ActiveCount() == 0 ? quiet + 1 : 0;
            return frames >= minFrames && quiet >= kQuietFrames;
        },
        maxFrames);
}

} // namespace Engine
