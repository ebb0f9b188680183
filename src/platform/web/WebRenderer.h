// Draws the engine's draw lists into the page's frame with the software rasterizer: the reference
// screen scaled to the canvas's device pixels. The frame is 0xAARRGGBB words, which the platform hands
// to the canvas.
//
// Text is measured and drawn by the shared text layout once the web build has its glyph source; until
// then texts measure as empty and are not drawn.
#pragma once

#include "engine/render/IRenderer.h"
#include "platform/sdl/Rasterizer.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Engine {

class WebRenderer final : public IRenderer {
public:
    // The frame's size in device pixels; the screen is fitted to it.
    void Resize(int width, int height);
    int Width() const { return _width; }
    int Height() const { return _height; }
    const std::vector<std::uint32_t>& Frame() const { return _frame; }

    void Submit(const DrawList& list) override;
    TextMetrics MeasureText(std::string_view text, const TextStyle& style, Vec2 box) override;

    // Output pixels to screen pixels (pointer input).
    Vec2 ToReference(Vec2 output) const { return (output - _offset) / _scale; }
    float Scale() const { return _scale; }
    Vec2 Offset() const { return _offset; }

private:
    struct Cached {
        PixelImage pixels;
        std::uint32_t version = 0;
        std::uint64_t lastUsed = 0;
    };
    const PixelImage* PixelsFor(const ImagePtr& image);
    void Quad(const DrawQuad& quad, Rasterizer& raster);
    void Rectangle(const DrawRect& rect, Rasterizer& raster);
    void DropUnused();

    int _width = 0;
    int _height = 0;
    float _scale = 1.0f;
    Vec2 _offset;
    std::vector<std::uint32_t> _frame;
    std::map<std::uint64_t, Cached> _pictures;
    std::uint64_t _frameCount = 0;
};

} // namespace Engine
