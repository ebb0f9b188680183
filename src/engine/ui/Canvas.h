// The root of a UI tree: a rect node the size of the reference screen. Canvases draw after the world,
// in ascending sort order. In camera mode the canvas is laid into a camera's world (UI world points are
// then that camera's world points, so a UI node can be placed over a battle unit).
#pragma once

#include "engine/object/Component.h"
#include "engine/object/Node.h"
#include "engine/render/Camera.h"

namespace Engine {

enum class ECanvasMode : std::uint8_t { Overlay, Camera };

class Canvas : public Component {
public:
    int SortOrder() const { return _sortOrder; }
    void SetSortOrder(int order) { _sortOrder = order; }

    ECanvasMode Mode() const { return _camera ? ECanvasMode::Camera : ECanvasMode::Overlay; }
    // Puts the canvas into the camera's world; null returns it to overlay mode.
    void SetCamera(Camera* camera) { _camera = ComponentRef<Camera>(camera); }
    Camera* WorldCamera() const { return _camera.Get(); }

    // Lays the root node over the screen (overlay) or the camera's view; the loop does it every frame.
    void Fit();
    // Canvas world space to screen space.
    Affine WorldToScreen() const;
    Vec2 ScreenToWorldPoint(Vec2 screen) const { return WorldToScreen().Inverse().Apply(screen); }

protected:
    void OnAdded() override { Fit(); }

private:
    int _sortOrder = 0;
    ComponentRef<Camera> _camera;
};

} // namespace Engine
