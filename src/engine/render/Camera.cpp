/*
 * Converts between world units and screen pixels for one camera and picks the main camera. Point
 * conversions go through a matrix rebuilt on each call, so they follow the node, shake and screen
 * size.
 */
#include "engine/render/Camera.h"

#include "engine/object/IRuntime.h"
#include "engine/object/Node.h"

namespace Engine {

Vec2 Camera::ViewCenter() const {
    return GetNode().WorldPosition() + _shakeOffset;
}

Affine Camera::WorldToScreenMatrix() const {
    const float ppu = PixelsPerUnit();
    const Vec2 c = ViewCenter();
    const Vec2 screen = Screen::Size();
    // Puts the view centre at mid-screen. With size 5 on a 1080 x 1920 screen the scale is 192, so
    // for a centre at (0, 0) world (1, 0) lands at (732, 960).
    return {ppu, 0, 0, ppu, screen.x * 0.5f - c.x * ppu, screen.y * 0.5f - c.y * ppu};
}

Vec2 Camera::WorldToScreenPoint(Vec2 world) const {
    return WorldToScreenMatrix().Apply(world);
}

Vec2 Camera::ScreenToWorldPoint(Vec2 screen) const {
    return WorldToScreenMatrix().Inverse().Apply(screen);
}

Rect Camera::ViewRect() const {
    // The world is drawn at the reference scale: a screen taller than the reference shows more of it.
    const Vec2 half = Screen::Size() * (0.5f / PixelsPerUnit());
    return Rect::FromCorners(ViewCenter() - half, ViewCenter() + half);
}

void Camera::ConfigureForCanvas() {
    _orthographicSize = kReferenceSize.y * 0.5f; // one world unit per screen pixel
    _rendersWorld = false;
    // At scale 1 this makes the translation zero, so without shake world and screen points
    // coincide.
    GetNode().SetWorldPosition(Screen::Size() * 0.5f);
}

Camera* Camera::Main() {
    IRuntime* app = IRuntime::TryCurrent();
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
