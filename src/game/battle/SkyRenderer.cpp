#include "game/battle/SkyRenderer.h"

namespace Varnel {

void SkyRenderer::Draw(const Engine::DrawContext& context) {
    const Engine::Vec2 size = Size();
    if (size.x <= 0.0f || size.y <= 0.0f) return;
    const Engine::Color low = GetMaterial().GetColor("_ColorLow").value_or(Engine::Color::White());
    const Engine::Color high = GetMaterial().GetColor("_ColorHigh").value_or(Engine::Color::White());
    const Engine::Color tint = GetColor();
    const float band = size.y / static_cast<float>(kBands);
    for (int i = 0; i < kBands; ++i) {
        const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(kBands);
        // A hair of overlap so no seam shows between bands after rounding.
        const Engine::Rect rect{-0.5f * size.x, -0.5f * size.y + band * static_cast<float>(i), size.x,
                                band * 1.02f};
        context.Quad(nullptr, {}, rect, tint * Engine::Color::Lerp(low, high, t));
    }
}

} // namespace Varnel
