#include "engine/ui/Canvas.h"

namespace Engine {

void Canvas::Fit() {
    Node& node = GetNode();
    if (!node.IsRect()) return;
    node.Place({0, 0}, {0.5f, 0.5f}, Screen::Size(), {});
    Camera* camera = _camera.Get();
    if (camera == nullptr) {
        node.SetWorldPosition(Screen::Size() * 0.5f);
        node.SetLocalScale(1.0f);
        node.SetLocalRotation(0.0f);
        return;
    }
    // One canvas pixel spans as many world units as one screen pixel does through the camera.
    node.SetLocalScale(1.0f / camera->PixelsPerUnit());
    node.SetLocalRotation(0.0f);
    node.SetWorldPosition(camera->ViewCenter());
}

Affine Canvas::WorldToScreen() const {
    if (Camera* camera = _camera.Get()) return camera->WorldToScreenMatrix();
    return {};
}

} // namespace Engine
