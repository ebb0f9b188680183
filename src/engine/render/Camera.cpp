#include "engine/render/Camera.h"

#include "engine/loop/Application.h"
#include "engine/object/Node.h"

namespace Engine {

Vec2 Camera::ViewCenter() const {
    return GetNode().WorldPosition() + _shakeOffset;
}

Affine Camera::WorldToScreenMatrix() const {
    const float ppu = PixelsPerUnit();
    const Vec2 c = ViewCenter();
    return {ppu, 0, 0, ppu, kReferenceSize.x * 0.5f - c.x * ppu, kReferenceSize.y * 0.5f - c.y * ppu};
}

Vec2 Camera::WorldToScreenPoint(Vec2 world) const {
    return WorldToScreenMatrix().Apply(world);
}

Vec2 Camera::ScreenToWorldPoint(Vec2 screen) const {
    return WorldToScreenMatrix().Inverse().Apply(screen);
}

Rect Camera::ViewRect() const {
    const Vec2 half{_orthographicSize * Aspect(), _orthographicSize};
    return Rect::FromCorners(ViewCenter() - half, ViewCenter() + half);
}

void Camera::ConfigureForCanvas() {
    _orthographicSize = kReferenceSize.y * 0.5f;
    _rendersWorld = false;
    GetNode().SetWorldPosition(kReferenceSize * 0.5f);
}

Camera* Camera::Main() {
    Application* app = Application::TryCurrent();
    if (app == nullptr) return nullptr;
    Camera* first = nullptr;
    for (Camera* camera : app->FindComponentsOfType<Camera>()) {
        if (!camera->IsActiveAndEnabled()) continue;
        if (camera->GetNode().CompareTag("MainCamera")) return camera;
        if (first == nullptr) first = camera;
    }
    return first;
}

} // namespace Engine
