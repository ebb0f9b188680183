/*
 * Skips invisible graphics before the subclass draws, and works out corner colours for those that
 * shade across their rectangle. The base colour and tint start all four corners alike, then each
 * enabled gradient on the node multiplies in, so several gradients combine. Both corner arrays
 * must keep the same order, because they are multiplied index by index.
 */
#include "engine/ui/Graphic.h"

#include "engine/object/Node.h"

namespace Engine {

void Graphic::Draw(const DrawContext& context) {
    if (_alpha <= 0.0f || context.alpha <= 0.0f) return;
    DrawGraphic(context);
}

std::array<Color, 4> Graphic::CornerColors(Rect /*local*/) const {
    const Color tint = GetColor() * _tint;
    std::array<Color, 4> colors{tint, tint, tint, tint};
    for (ColorGradient* gradient : GetNode().GetComponents<ColorGradient>()) {
        if (!gradient->Enabled()) continue;
        const auto keys = gradient->CornerColors();
        for (std::size_t i = 0; i < 4; ++i)
            colors[i] = colors[i] * keys[i];
    }
    return colors;
}

std::array<Color, 4> ColorGradient::CornerColors() const {
    // Corners: bottom-left, top-left, top-right, bottom-right.
    switch (_direction) {
    // Indices 1 and 2 are the top corners, so they take the start colour.
    case EGradientDirection::TopToBottom:
        return {_end, _start, _start, _end};
    case EGradientDirection::BottomToTop:
        return {_start, _end, _end, _start};
    case EGradientDirection::LeftToRight:
        return {_start, _start, _end, _end};
    case EGradientDirection::RightToLeft:
        return {_end, _end, _start, _start};
    }
    return {_start, _start, _end, _end};
}

} // namespace Engine
