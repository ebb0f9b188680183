/*
 * Draws one sprite as a tinted quad around its node's origin; Size gives the extent in world
 * units, and Draw skips a size that is not positive.
 */
#include "engine/render/SpriteRenderer.h"

namespace Engine {

Vec2 SpriteRenderer::Size() const {
    if (_size) return *_size;
    if (!_sprite.Valid()) return {};
    return _sprite.Size() / (_sprite.pixelsPerUnit > 0.0f ? _sprite.pixelsPerUnit : 100.0f);
}

void SpriteRenderer::Draw(const DrawContext& context) {
    const Vec2 size = Size();
    if (size.x <= 0.0f || size.y <= 0.0f) return;
    const Vec2 pivot = _sprite.Valid() ? _sprite.pivot : Vec2{0.5f, 0.5f};
    // The sprite pivot is measured from the top-left; node space has y up.
    const Rect local{-pivot.x * size.x, -(1.0f - pivot.y) * size.y, size.x, size.y};

    Color tint = _color;
    if (auto c = _material.GetColor("_Color")) tint = tint * *c;
    // A missing property counts as white, which leaves the tint unchanged in the channel-wise
    // product.
    const Color low = _material.GetColor("_ColorLow").value_or(Color::White());
    const Color high = _material.GetColor("_ColorHigh").value_or(Color::White());
    const std::array<Color, 4> colors{tint * low, tint * high, tint * high, tint * low};

    DrawContext mirrored = context;
    // Multiplied on the right, the mirror acts in local space before the node's own map, so the
    // sprite flips around its pivot and stays in place.
    if (_flipX) mirrored.toDevice = context.toDevice * Affine::Scaling({-1.0f, 1.0f});
    const ImagePtr image = _sprite.Valid() ? _sprite.image : nullptr;
    mirrored.Quad(image, _sprite.Valid() ? _sprite.Region() : Rect{}, local, colors, _blend);
}

} // namespace Engine
