/*
 * Maps points between the screen and a node's own space by multiplying the node's world matrix
 * with its canvas's transform, and uses the inverse of that same product for the way back.
 */
#include "engine/ui/UIMath.h"

#include "engine/object/Node.h"
#include "engine/ui/Canvas.h"

#include <algorithm>

namespace Engine {

namespace {
Affine CanvasToScreen(const Node& node) {
    const Canvas* canvas = node.GetComponentInParent<Canvas>();
    return canvas != nullptr ? canvas->WorldToScreen() : Affine{};
}
} // namespace

Vec2 ScreenToLocal(const Node& node, Vec2 screen) {
    return (CanvasToScreen(node) * node.WorldMatrix()).Inverse().Apply(screen);
}

Vec2 LocalToScreen(const Node& node, Vec2 local) {
    return (CanvasToScreen(node) * node.WorldMatrix()).Apply(local);
}

Rect ScreenRect(const Node& node) {
    const Affine m = CanvasToScreen(node) * node.WorldMatrix();
    const Rect r = node.LocalRect();
    const Vec2 corners[4] = {m.Apply(r.Min()), m.Apply(r.Max()), m.Apply({r.x, r.y + r.height}),
                             m.Apply({r.x + r.width, r.y})};
    // A turned node's extremes can lie on any corner: a unit square rotated 45 degrees about its
    // min corner spans x from -0.71 to 0.71 through its other two corners.
    Vec2 min = corners[0];
    Vec2 max = corners[0];
    for (const Vec2& c : corners) {
        min = {std::min(min.x, c.x), std::min(min.y, c.y)};
        max = {std::max(max.x, c.x), std::max(max.y, c.y)};
    }
    return Rect::FromCorners(min, max);
}

} // namespace Engine
