// The software renderer's own drawing into a 32-bit framebuffer: fills, 1:1 blits, scaled and rotated
// textured quads with bilinear filtering, under colour and alpha modulation. SDL's software blitter
// re-scales or re-rotates a whole surface per call and has no fast path for a modulated blend; these
// loops touch only the pixels they cover and work on premultiplied pixels, two channels per multiply.
#pragma once

#include "engine/render/DrawList.h"
#include "engine/render/Types.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Engine {

// Premultiplied pixels, 0xAARRGGBB, rows without padding.
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    bool opaque = false; // every alpha is 255: drawn unmodulated it is a plain copy
    mutable std::shared_ptr<const PixelImage> half;

    // Each row's clear ends and its first run of opaque pixels, found when first asked for: a blit
    // skips the one, copies the other and blends only what is left.
    struct RowRuns {
        int begin = 0, opaqueBegin = 0, opaqueEnd = 0, end = 0; // in that order along the row
    };
    mutable std::vector<RowRuns> runs;

    std::size_t Bytes() const { return pixels.size() * 4u; }
    // What the picture really holds from the heap: its pixels, its row runs and its half-size levels.
    std::size_t HeldBytes() const;
    const std::vector<RowRuns>& Runs() const;
    // The picture at half the size, each pixel the mean of four, made when first asked for: what a
    // stretch to half size or less samples from, so that it does not skip pixels (and miss the cache).
    const PixelImage& Half() const;
    // From straight-alpha bytes in R, G, B, A order (the engine's images) or in the byte order of a
    // little-endian 0xAARRGGBB word (SDL's ARGB8888 surfaces).
    enum class EOrder : std::uint8_t { Rgba, Argb32 };
    static PixelImage FromStraight(const std::uint8_t* bytes, int width, int height, int pitchBytes,
                                   EOrder order);
};

// Whole-pixel rectangle, [x0, x1) x [y0, y1).
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    PixelRect Intersect(const PixelRect& o) const {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
    bool operator==(const PixelRect&) const = default;
};

// The first whole pixel at or past a fractional edge: pixel i is covered by [a, b) when its centre
// i + 0.5 lies in (a, b], so shapes meeting at an edge share no pixel and leave none out.
inline int PixelEdge(float v) {
    // Far off-screen edges are held where an int still holds them.
    return static_cast<int>(std::floor(std::clamp(v, -1.0e7f, 1.0e7f) + 0.5f));
}

// Draws into pixels the caller owns (0x??RRGGBB words; the top byte is not read as coverage). A pixel
// is covered when its centre lies inside the shape (see PixelEdge).
class Rasterizer {
public:
    Rasterizer(std::uint32_t* pixels, int width, int height, int pitchPixels);

    int Width() const { return _width; }
    int Height() const { return _height; }
    void SetClip(const PixelRect& clip) { _clip = clip.Intersect(Bounds()); }
    void ClearClip() { _clip = Bounds(); }
    const PixelRect& Clip() const { return _clip; }
    PixelRect Bounds() const { return {0, 0, _width, _height}; }

    // A plain rectangle in `color` (straight alpha); an opaque alpha fill overwrites.
    void Fill(const PixelRect& rect, Color color, EBlend blend = EBlend::Alpha);
    // `image` unscaled with its top-left pixel at (x, y), under `tint` (colour and alpha modulation).
    void Blit(const PixelImage& image, int x, int y, Color tint, EBlend blend = EBlend::Alpha);
    // The region `source` of `image` (null: plain white) stretched over the upright rectangle `dest`
    // (output pixels, fractional), mirrored left to right when `flip`; corner colours as DrawQuad's.
    void DrawUpright(const PixelImage* image, const Rect& source, const Rect& dest,
                     const std::array<Color, 4>& colors, EBlend blend, bool flip = false);
    // Any quad: `corners` in output pixels, `sourcePoints` the matching points of `image` in pixels
    // (null image: plain), corner colours as DrawQuad's. Samples stay inside `sourceBounds`.
    void DrawQuad(const PixelImage* image, const std::array<Vec2, 4>& sourcePoints, const Rect& sourceBounds,
                  const std::array<Vec2, 4>& corners, const std::array<Color, 4>& colors, EBlend blend);

    // `source` of `image` (null: white) resampled to width x height with the corner colours applied:
    // what DrawUpright would draw over a whole-pixel rectangle of that size, kept for 1:1 blits.
    static PixelImage Resample(const PixelImage* image, const Rect& source, int width, int height,
                               const std::array<Color, 4>& colors, bool flip);

private:
    struct Parallelogram;
    void DrawParallelogram(const PixelImage* image, const Parallelogram& shape, EBlend blend);
    std::uint32_t* Row(int y) { return _pixels + static_cast<std::ptrdiff_t>(y) * _pitch; }

    std::uint32_t* _pixels;
    int _width;
    int _height;
    int _pitch;
    PixelRect _clip;
    // Scratch rows reused between calls.
    std::vector<std::uint32_t> _row;
    std::vector<std::uint32_t> _mixed;
};

} // namespace Engine
