// A UI picture (Engine::Image is the pixel buffer behind it): a sprite over the node's rectangle, or a
// plain colour without one; drawn simple, nine-sliced or partly filled, optionally keeping the aspect.
#pragma once

#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"

namespace Engine {

enum class EImageType : std::uint8_t { Simple, Sliced, Filled };
// Radial360: a clock hand sweeping clockwise from twelve o'clock (a cooldown, a timer ring).
enum class EFillMethod : std::uint8_t { Horizontal, Vertical, Radial360 };

class ImageView : public Graphic {
public:
    const Sprite& GetSprite() const { return _sprite; }
    void SetSprite(Sprite sprite) { _sprite = std::move(sprite); }
    void ClearSprite() { _sprite = {}; }

    bool PreserveAspect() const { return _preserveAspect; }
    void SetPreserveAspect(bool keep) { _preserveAspect = keep; }

    EImageType Type() const { return _type; }
    void SetType(EImageType type) { _type = type; }
    // Sliced: borders in sprite pixels (left, bottom, right, top), kept unscaled at the corners. Without
    // borders of its own, a sliced image uses the sprite's (stored with it in the pack).
    void SetSliceBorder(float left, float bottom, float right, float top) {
        _border = {left, bottom, right, top};
    }
    // Filled: how much is shown, 0..1, from the left (or bottom).
    float FillAmount() const { return _fillAmount; }
    void SetFillAmount(float amount);
    void SetFillMethod(EFillMethod method) { _fillMethod = method; }

    // Resizes the node to the sprite's pixel size.
    void SetNativeSize();
    // The part of the node's rectangle the picture covers (smaller when the aspect is kept).
    Rect DrawnRect() const;

protected:
    void DrawGraphic(const DrawContext& context) override;

private:
    void DrawSliced(const DrawContext& context, Rect local, const std::array<Color, 4>& colors);
    void DrawRadial(const DrawContext& context, Rect local, Rect source, const std::array<Color, 4>& colors);

    Sprite _sprite;
    bool _preserveAspect = false;
    EImageType _type = EImageType::Simple;
    std::array<float, 4> _border{0, 0, 0, 0};
    float _fillAmount = 1.0f;
    EFillMethod _fillMethod = EFillMethod::Horizontal;
};

} // namespace Engine
