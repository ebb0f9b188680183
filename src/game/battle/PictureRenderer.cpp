/*
 * Draws the stage picture as up to two quads, split at row limits found by scanning the alpha of
 * its pixels. Draw and OpaqueTop both get these limits from CurrentBands, which keeps the last
 * scan and calls BandsOf again when the image, its version or the region changes. Tinted or shaded
 * pictures skip the split and go through the base renderer.
 */
#include "game/battle/PictureRenderer.h"

#include "engine/render/Screen.h"

#include <algorithm>

namespace Varnel {

namespace {

// The alpha of every pixel of row `y` of the region lies within [low, high].
bool RowAlphaWithin(const Engine::Image& image, int x0, int x1, int y, std::uint8_t low, std::uint8_t high) {
    const std::uint8_t* row = image.Pixels().data() + (static_cast<std::size_t>(y) * image.Width()) * 4u;
    for (int x = x0; x < x1; ++x) {
        const std::uint8_t a = row[static_cast<std::size_t>(x) * 4u + 3u];
        if (a < low || a > high) return false;
    }
    return true;
}

} // namespace

PictureRenderer::Bands PictureRenderer::BandsOf(const Engine::Image& image, Engine::Rect region) {
    // The region is cut to the image, so the row scan never reads outside the pixel buffer.
    const int x0 = std::clamp(static_cast<int>(region.x), 0, image.Width());
    const int x1 = std::clamp(static_cast<int>(region.x + region.width), x0, image.Width());
    const int y0 = std::clamp(static_cast<int>(region.y), 0, image.Height());
    const int y1 = std::clamp(static_cast<int>(region.y + region.height), y0, image.Height());
    Bands bands;
    int y = y0;
    while (y < y1 && RowAlphaWithin(image, x0, x1, y, 0, 0))
        ++y;
    bands.clearRows = y - y0;
    // The scan from the bottom stops at the first row that isn't clear, so the two ranges cannot
    // overlap. A wholly clear picture of 100 rows gives 100 for both limits, a wholly opaque one 0
    // for both.
    int opaque = y1;
    while (opaque > y && RowAlphaWithin(image, x0, x1, opaque - 1, 255, 255))
        --opaque;
    bands.opaqueFrom = opaque - y0;
    return bands;
}

const PictureRenderer::Bands& PictureRenderer::CurrentBands() const {
    const Engine::Sprite& sprite = GetSprite();
    const Engine::Rect region = sprite.Region();
    if (!sprite.Valid()) {
        _bands = {};
        _bandsImage = 0;
        return _bands;
    }
    if (_bandsImage != sprite.image->Id() || _bandsVersion != sprite.image->Version() ||
        !(_bandsRegion == region)) {
        _bands = BandsOf(*sprite.image, region);
        _bandsImage = sprite.image->Id();
        _bandsVersion = sprite.image->Version();
        _bandsRegion = region;
    }
    return _bands;
}

float PictureRenderer::OpaqueTop() const {
    const Engine::Vec2 size = Size();
    const Engine::Sprite& sprite = GetSprite();
    const float top = sprite.pivot.y * size.y;
    if (!sprite.Valid() || sprite.Region().height <= 0.0f) return top;
    const Bands& bands = CurrentBands();
    const float rows = sprite.Region().height;
    if (bands.opaqueFrom >= static_cast<int>(rows)) return top;
    // Rows count downwards while local y grows upwards. With height 10, pivot 0.5, 100 rows and
    // opaque rows from 60, the result is 5 - 60 x 10 / 100 = -1.
    return top - static_cast<float>(bands.opaqueFrom) * size.y / rows;
}

void PictureRenderer::Draw(const Engine::DrawContext& context) {
    const Engine::Vec2 size = Size();
    const Engine::Sprite& sprite = GetSprite();
    if (size.x <= 0.0f || size.y <= 0.0f || !sprite.Valid()) return;
    // The pivot's y is measured from the top edge here: 0 hangs the picture below the node, 1
    // stands it on the node.
    const Engine::Rect local{-sprite.pivot.x * size.x, -(1.0f - sprite.pivot.y) * size.y, size.x, size.y};
    Engine::DrawContext mirrored = context;
    // Mirroring is about the node's origin, so an off-centre pivot moves the picture sideways; the
    // screen test below must therefore use the mirrored transform.
    if (FlipX()) mirrored.toDevice = context.toDevice * Engine::Affine::Scaling({-1.0f, 1.0f});
    const Engine::Rect screen{0.0f, 0.0f, Engine::Screen::Width(), Engine::Screen::Height()};
    if (mirrored.DeviceRect(local).Intersect(screen).Empty()) return;

    // Only a plain picture is cut into bands; a tinted or shaded one is drawn whole.
    const Engine::Material& material = GetMaterial();
    if (GetColor() != Engine::Color::White() || material.GetColor("_Color") ||
        material.GetColor("_ColorLow") || material.GetColor("_ColorHigh")) {
        SpriteRenderer::Draw(context);
        return;
    }
    const Engine::Rect region = sprite.Region();
    const Bands& bands = CurrentBands();
    const int rows = static_cast<int>(region.height);
    const float rowHeight = size.y / region.height;
    auto band = [&](int from, int to) {
        if (to <= from) return;
        const Engine::Rect source{region.x, region.y + static_cast<float>(from), region.width,
                                  static_cast<float>(to - from)};
        const float top = local.y + local.height - static_cast<float>(from) * rowHeight;
        const float bottom = local.y + local.height - static_cast<float>(to) * rowHeight;
        const Engine::Rect part{local.x, bottom, local.width, top - bottom};
        mirrored.Quad(sprite.image, source, part, Engine::Color::White());
    };
    // With 100 rows, clear up to 30 and opaque from 60, this draws rows 30 to 60 and the next call
    // rows 60 to 100. An empty range draws nothing.
    band(bands.clearRows, bands.opaqueFrom);
    band(std::max(bands.clearRows, bands.opaqueFrom), rows);
}

} // namespace Varnel
