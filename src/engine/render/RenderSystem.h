// Turns the live scenes into a frame's draw list: each world camera draws the world's drawables (by
// sorting order, then hierarchy order), then each canvas draws its tree in hierarchy order. The same
// walk over canvases answers which UI graphics lie under a screen point.
#pragma once

#include "engine/render/DrawList.h"
#include "engine/render/Types.h"

#include <vector>

namespace Engine {

class IRuntime;
class Canvas;
class Graphic;
class IRenderer;
class Node;

struct UiHit {
    Node* node = nullptr;
    Graphic* graphic = nullptr;
};

class RenderSystem {
public:
    explicit RenderSystem(IRuntime& app) : _app(app) {}

    void Render(DrawList& list, IRenderer* renderer);
    // Graphics that catch the pointer at `screenPoint`, topmost first.
    std::vector<UiHit> RaycastAll(Vec2 screenPoint) const;
    // Canvases that are drawn: live root canvases in ascending sort order.
    std::vector<Canvas*> SortedCanvases() const;

private:
    IRuntime& _app;
};

} // namespace Engine
