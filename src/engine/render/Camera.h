// An orthographic camera centred on its node. Its scale is set on the reference screen: it shows
// `2 * OrthographicSize()` world units over the reference 1920 pixels of height, and a screen of
// another aspect shows more (or less) of the world at that same scale. Gives the screen/viewport/world
// conversions for its view.
#pragma once

#include "engine/object/Component.h"
#include "engine/render/Screen.h"

namespace Engine {

class Camera : public Component {
public:
    float OrthographicSize() const { return _orthographicSize; }
    void SetOrthographicSize(float halfHeight) { _orthographicSize = halfHeight > 0.0f ? halfHeight : 5.0f; }
    // Width over height of the view: the screen's, which follows the window.
    static float Aspect() { return Screen::Width() / Screen::Height(); }

    Color BackgroundColor() const { return _background; }
    void SetBackgroundColor(Color color) { _background = color; }
    // Cameras draw in ascending depth.
    int Depth() const { return _depth; }
    void SetDepth(int depth) { _depth = depth; }
    // Whether the camera draws the world's (non-UI) drawables; a camera kept only for a canvas does not.
    bool RendersWorld() const { return _rendersWorld; }
    void SetRendersWorld(bool renders) { _rendersWorld = renders; }

    // A temporary displacement of the view, in world units (camera shake).
    Vec2 ShakeOffset() const { return _shakeOffset; }
    void SetShakeOffset(Vec2 offset) { _shakeOffset = offset; }
    // Where the view is centred now: the node's position plus the shake.
    Vec2 ViewCenter() const;
    float PixelsPerUnit() const { return kReferenceSize.y * 0.5f / _orthographicSize; }

    // World to screen (y up, reference pixels) and back.
    Affine WorldToScreenMatrix() const;
    Vec2 WorldToScreenPoint(Vec2 world) const;
    Vec2 ScreenToWorldPoint(Vec2 screen) const;
    Vec2 WorldToViewportPoint(Vec2 world) const {
        return Screen::ScreenToViewport(WorldToScreenPoint(world));
    }
    Vec2 ViewportToWorldPoint(Vec2 viewport) const {
        return ScreenToWorldPoint(Screen::ViewportToScreen(viewport));
    }
    // The world rectangle the view covers.
    Rect ViewRect() const;

    // Sets the camera up so that one world unit is one canvas pixel over the whole reference screen:
    // the camera of canvases, whose world points are then screen points.
    void ConfigureForCanvas();

    // The first live camera whose node is tagged "MainCamera", else the first live camera.
    static Camera* Main();

private:
    float _orthographicSize = 5.0f;
    Color _background = Color::Rgb(0x1E2A33);
    int _depth = 0;
    bool _rendersWorld = true;
    Vec2 _shakeOffset;
};

} // namespace Engine
