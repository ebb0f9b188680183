// The battle sky: a vertical gradient from the material's "_ColorLow" at the bottom to "_ColorHigh" at
// the top, drawn as flat bands. The stage tint changes "_ColorLow" every 0.02 s; flat untextured bands
// cost the software renderer a fill each, where one shaded quad the size of the screen would be shaded
// again on every change. Bands off the screen or under the opaque ground of the picture in front are
// not drawn.
#pragma once

#include "engine/render/SpriteRenderer.h"

#include <optional>

namespace Varnel {

class SkyRenderer : public Engine::SpriteRenderer {
public:
    static constexpr int kBands = 48;

    // Something opaque covers the sky between these local heights (y up), so no band there is drawn.
    void SetCovered(float bottom, float top) { _covered = Engine::Vec2{bottom, top}; }
    void ClearCovered() { _covered.reset(); }

    void Draw(const Engine::DrawContext& context) override;

private:
    std::optional<Engine::Vec2> _covered;
};

} // namespace Varnel
