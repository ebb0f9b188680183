/*
 * Paints the sky as a stack of flat bands from the bottom up, each in one colour between the
 * material's low and high colours, multiplied by the renderer's tint. A missing material colour
 * counts as white.
 */
#include "game/battle/SkyRenderer.h"

#include "engine/render/Screen.h"

namespace Varnel {

void SkyRenderer::Draw(const Engine::DrawContext& context) {
    const Engine::Vec2 size = Size();
    if (size.x <= 0.0f || size.y <= 0.0f) return;
    const Engine::Color low = GetMaterial().GetColor("_ColorLow").value_or(Engine::Color::White());
    const Engine::Color high = GetMaterial().GetColor("_ColorHigh").value_or(Engine::Color::White());
    const Engine::Color tint = GetColor();
    const Engine::Rect screen{0.0f, 0.0f, Engine::Screen::Width(), Engine::Screen::Height()};
    const float band = size.y / static_cast<float>(kBands);
    for (int i = 0; i < kBands; ++i) {
        // Sampled at the band's middle: with 48 bands the lowest gets about 0.01 and the highest
        // about 0.99.
        const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(kBands);
        // A hair of overlap so no seam shows between bands after rounding.
        const float bottom = -0.5f * size.y + band * static_cast<float>(i);
        const float top = bottom + band * 1.02f;
        // A band is skipped when it lies wholly inside the covered range, overlap included; a
        // partly covered one is still drawn.
        if (_covered && bottom >= _covered->x && top <= _covered->y) continue;
        const Engine::Rect rect{-0.5f * size.x, bottom, size.x, top - bottom};
        if (context.DeviceRect(rect).Intersect(screen).Empty()) continue;
        context.Quad(nullptr, {}, rect, tint * Engine::Color::Lerp(low, high, t));
    }
}

} // namespace Varnel
