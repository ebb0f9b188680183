// The scenes the floorbreaker executable can open, registered with the loop's scene manager.
#pragma once

#include "engine/gallery/GalleryScene.h"

#include <string>

namespace Engine {

class Application;
class SceneManager;
class AppServices;

void RegisterAppScenes(SceneManager& scenes, AppServices& services);
// What opens when no scene is asked for.
std::string DefaultScene();

// Frames a scene needs to come to rest after it starts: the gallery says how long; others get half a second.
int SettleFrames(const std::string& scene);
// Runs at least `minFrames` frames and then until no tween has run for 30 frames in a row, at most
// `maxFrames` in all; true when the scene settled. Screenshots are taken after it, so they do not catch
// a view mid-animation.
bool RunUntilSettled(Application& app, int minFrames, int maxFrames = 900);

} // namespace Engine
