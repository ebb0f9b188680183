// The look of the game's three scenes, apart from their behaviour: each builder creates the named
// nodes of its scene and binds the drivers' and screens' fields.
//   SceneStart:   MasterCanvas/{Background, LoginMenu, GoMarket, Loading}, the SceneStart driver and
//                 the ApplicationCore.
//   SceneLoading: MasterCanvas/{Background, Progress}, the SceneLoading driver.
//   SceneMain:    MasterCanvas/{Backdrop, <parts>, MessageBox_OK, MessageBox_YESNO, Toast, Tutorial,
//                 Loading}, RewardAds, the SceneMain driver.
#pragma once

namespace Engine {
class Node;
class Scene;
} // namespace Engine

namespace Varnel {

struct GameServices;
class LoadingUI;

namespace Layout {

void BuildSceneStart(Engine::Scene& scene, GameServices& services);
void BuildSceneLoading(Engine::Scene& scene, GameServices& services);
void BuildSceneMain(Engine::Scene& scene, GameServices& services);

// Shared pieces: the night sky with stars, the tower emblem, and the loading image ("Loading" of
// "SceneMain", hidden unless `shown`).
void BuildNightSky(Engine::Node& parent);
Engine::Node& BuildTower(Engine::Node& parent, float height);
LoadingUI& BuildLoadingImage(Engine::Node& canvas, bool shown);

} // namespace Layout
} // namespace Varnel
