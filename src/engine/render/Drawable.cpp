/*
 * Turns shapes given in a node's own space into device-space quads on the frame's draw list. Each
 * helper maps its corners through `toDevice` and applies the context's alpha to the colours, so a
 * drawable works only in local units. Nothing is drawn here; the list keeps the quads for the
 * renderer.
 */
#include "engine/render/Drawable.h"

#include <cmath>

namespace Engine {

void DrawContext::Quad(const ImagePtr& image, Rect source, Rect local, const std::array<Color, 4>& colors,
                       EBlend blend) const {
    // Node space is y up; device corners go top-left, top-right, bottom-right, bottom-left.
    DrawQuad quad;
    quad.image = image;
    quad.source = source;
    quad.blend = blend;
    quad.corners = {toDevice.Apply({local.x, local.y + local.height}),
                    toDevice.Apply({local.x + local.width, local.y + local.height}),
                    toDevice.Apply({local.x + local.width, local.y}), toDevice.Apply({local.x, local.y})};
    // Input colours start at the bottom-left and quad corners at the top-left, so the indices
    // shift by one: the first corner takes colors[1] and the last takes colors[0].
    quad.colors = {colors[1].WithAlpha(alpha), colors[2].WithAlpha(alpha), colors[3].WithAlpha(alpha),
                   colors[0].WithAlpha(alpha)};
    list.Quad(std::move(quad));
}

void DrawContext::Piece(const ImagePtr& image, const std::array<Vec2, 4>& corners,
                        const std::array<Vec2, 4>& sourcePoints, const std::array<Color, 4>& colors,
                        EBlend blend) const {
    DrawQuad quad;
    quad.image = image;
    quad.blend = blend;
    quad.customSource = true;
    quad.sourcePoints = sourcePoints;
    // Corners, source points and colours share one index, so the caller's order around the piece
    // is kept as given.
    for (std::size_t i = 0; i < 4; ++i) {
        quad.corners[i] = toDevice.Apply(corners[i]);
        quad.colors[i] = colors[i].WithAlpha(alpha);
    }
    list.Quad(std::move(quad));
}

void DrawContext::SpriteAt(const Sprite& sprite, Vec2 localPosition, float unitsPerPixel, Color color,
                           EBlend blend, bool flipX) const {
    if (!sprite.Valid()) return;
    const Rect region = sprite.Region();
    const Vec2 size = region.Size() * unitsPerPixel;
    // The pivot is measured from the region's top-left; node space has y up.
    const Vec2 min{localPosition.x - sprite.pivot.x * size.x,
                   localPosition.y - (1.0f - sprite.pivot.y) * size.y};
    // For a sprite 100 units tall placed at y 0, pivot.y 0 gives min.y -100 (it hangs below the
    // point) and pivot.y 1 gives min.y 0 (it stands on it).
    const Rect local{min.x, min.y, size.x, size.y};
    if (flipX) {
        // Mirrored about the pivot: the source's left edge goes to the right.
        const Rect mirrored{2.0f * localPosition.x - (min.x + size.x), min.y, size.x, size.y};
        // With the pivot at x 10 and a plain span of 9 to 13, the mirrored span is 7 to 11. The
        // width stays positive; the flip comes from listing the right-hand corners first.
        DrawQuad quad;
        quad.image = sprite.image;
        quad.source = region;
        quad.blend = blend;
        quad.corners = {toDevice.Apply({mirrored.x + mirrored.width, mirrored.y + mirrored.height}),
                        toDevice.Apply({mirrored.x, mirrored.y + mirrored.height}),
                        toDevice.Apply({mirrored.x, mirrored.y}),
                        toDevice.Apply({mirrored.x + mirrored.width, mirrored.y})};
        const Color c = color.WithAlpha(alpha);
        quad.colors = {c, c, c, c};
        list.Quad(std::move(quad));
        return;
    }
    Quad(sprite.image, region, local, color, blend);
}

Rect DrawContext::DeviceRect(Rect local) const {
    // All four corners are needed once the map rotates: a unit square turned by 45 degrees has Min
    // and Max on one vertical line, which alone would give a width of 0 instead of about 1.41.
    const Vec2 a = toDevice.Apply(local.Min());
    const Vec2 b = toDevice.Apply(local.Max());
    const Vec2 c = toDevice.Apply({local.x, local.y + local.height});
    const Vec2 d = toDevice.Apply({local.x + local.width, local.y});
    const float minX = std::min(std::min(a.x, b.x), std::min(c.x, d.x));
    const float maxX = std::max(std::max(a.x, b.x), std::max(c.x, d.x));
    const float minY = std::min(std::min(a.y, b.y), std::min(c.y, d.y));
    const float maxY = std::max(std::max(a.y, b.y), std::max(c.y, d.y));
    return {minX, minY, maxX - minX, maxY - minY};
}

float DrawContext::DeviceScale() const {
    // A length is taken rather than `d` alone, because `d` turns negative when y is flipped and
    // shrinks under rotation.
    return std::sqrt(toDevice.c * toDevice.c + toDevice.d * toDevice.d);
}

} // namespace Engine
