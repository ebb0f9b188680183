// Pictures the gallery draws itself, so it needs no asset pack.
#pragma once

#include "engine/render/Sprite.h"

namespace Engine::GalleryArt {

// A round-cornered panel with a lighter rim, for nine-slicing (border 16 px on each side).
Sprite Panel();
// A small portrait figure, taller than wide (shows keep-aspect against stretching).
Sprite Figure(Color body, Color head);
// A soft round dot for particles.
Sprite SoftDot();
// A check mark on a clear background.
Sprite Check();

} // namespace Engine::GalleryArt
