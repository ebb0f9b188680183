// Helpers for programs that capture a scene once it has come to rest.
#pragma once

#include <string>

namespace Engine {

class Application;
class SceneManager;
class AppServices;

// Runs at least `minFrames` frames and then until no tween has run for 30 frames in a row, at most
// `maxFrames` in all; true when the scene settled. Screenshots are taken after it, so they do not catch
// a view mid-animation.
bool RunUntilSettled(Application& app, int minFrames, int maxFrames = 900);

} // namespace Engine
