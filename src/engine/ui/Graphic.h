// Base of the UI drawables (Image, Text, the cut-out overlay): a colour with alpha, and whether the
// pointer can hit it. A graphic fills its node's rectangle.
#pragma once

#include "engine/render/Drawable.h"

#include <algorithm>
#include <array>

namespace Engine {

class Graphic : public Drawable {
public:
    // The colour with the current alpha.
    Color GetColor() const { return _color.WithAlpha(_alpha); }
    void SetColor(Color color) {
        _color = Color{color.r, color.g, color.b, 255};
        _alpha = static_cast<float>(color.a) / 255.0f;
    }
    float Alpha() const { return _alpha; }
    void SetAlpha(float alpha) { _alpha = std::clamp(alpha, 0.0f, 1.0f); }

    // A multiplier on top of the colour that widgets use for their pressed and disabled looks.
    Color Tint() const { return _tint; }
    void SetTint(Color tint) { _tint = tint; }

    // Whether the pointer can hit this graphic (the event system only hits graphics).
    bool RaycastTarget() const { return _raycastTarget; }
    void SetRaycastTarget(bool target) { _raycastTarget = target; }
    // Lets a graphic refuse hits on parts of its rectangle (the cut-out overlay's hole); `local` is in
    // the node's space and already inside its rectangle.
    virtual bool IsRaycastLocationValid(Vec2 local) const { return true; }

    void Draw(const DrawContext& context) final;

protected:
    virtual void DrawGraphic(const DrawContext& context) = 0;
    // The tint at the corners of `local` (bottom-left, top-left, top-right, bottom-right), including a
    // colour gradient on the same node.
    std::array<Color, 4> CornerColors(Rect local) const;

private:
    Color _color = Color::White();
    float _alpha = 1.0f;
    Color _tint = Color::White();
    bool _raycastTarget = true;
};

enum class EGradientDirection : std::uint8_t { TopToBottom, BottomToTop, LeftToRight, RightToLeft };

// A two-key linear colour gradient over the graphics of its node, multiplied into their colour.
class ColorGradient : public Component {
public:
    Color StartColor() const { return _start; }
    Color EndColor() const { return _end; }
    void SetKeys(Color start, Color end) {
        _start = start;
        _end = end;
    }
    EGradientDirection Direction() const { return _direction; }
    void SetDirection(EGradientDirection direction) { _direction = direction; }
    // The gradient at the corners: bottom-left, top-left, top-right, bottom-right.
    std::array<Color, 4> CornerColors() const;

private:
    Color _start = Color::White();
    Color _end = Color::White();
    EGradientDirection _direction = EGradientDirection::TopToBottom;
};

} // namespace Engine
