// The battle sky: a vertical gradient from the material's "_ColorLow" at the bottom to "_ColorHigh" at
// the top, drawn as flat bands. The stage tint changes "_ColorLow" every 0.02 s; flat untextured bands
// cost the software renderer a fill each, where one shaded quad the size of the screen would be shaded
// again on every change.
#pragma once

#include "engine/render/SpriteRenderer.h"

namespace Varnel {

class SkyRenderer : public Engine::SpriteRenderer {
public:
    static constexpr int kBands = 48;

    void Draw(const Engine::DrawContext& context) override;
};

} // namespace Varnel
