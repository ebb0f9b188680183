// The widget gallery: a scene outside the game's flow that shows every widget, the battle camera with a
// shake, a tween and a particle burst, so that a person and a screenshot can see them. Everything that
// moves comes to rest within kGallerySettleSeconds of the scene starting ("Replay" runs it again).
#pragma once

namespace Engine {

class SceneManager;

inline constexpr const char* kGalleryScene = "Gallery";
inline constexpr double kGallerySettleSeconds = 2.5;

void RegisterGalleryScene(SceneManager& scenes);
// Frames the gallery needs to come to rest after it starts.
int GallerySettleFrames();

} // namespace Engine
