// Conversions between screen points and a UI node's own space, through the canvas the node is under.
#pragma once

#include "engine/render/Types.h"

namespace Engine {

class Node;

// The screen point (y up) in `node`'s space; a node outside any canvas reads it as canvas pixels.
Vec2 ScreenToLocal(const Node& node, Vec2 screen);
// A point of `node`'s space on the screen.
Vec2 LocalToScreen(const Node& node, Vec2 local);
// The node's rectangle on the screen (axis-aligned bounds).
Rect ScreenRect(const Node& node);

} // namespace Engine
