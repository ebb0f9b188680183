// Text on the SDL platform: the shared text layout and glyph images (platform/raster, through
// stb_truetype with Noto Sans CJK), drawn by the GPU renderer from textures of those images, or in
// software by the rasterizer. Lines are laid out once at reference size, so a measurement headless (no
// renderer, no display) gives exactly the lines a phone draws; drawing then scales the glyphs to the
// output.
#pragma once

#include "engine/render/DrawList.h"
#include "engine/render/IRenderer.h"
#include "platform/raster/Rasterizer.h"
#include "platform/raster/StbGlyphSource.h"
#include "platform/raster/TextPainter.h"

#include <filesystem>
#include <string>
#include <string_view>

struct SDL_Renderer;

namespace Engine {

class SdlText {
public:
    // `renderer` may be null: the text then only measures.
    SdlText(SDL_Renderer* renderer, std::filesystem::path fontFile);
    ~SdlText();
    SdlText(const SdlText&) = delete;
    SdlText& operator=(const SdlText&) = delete;

    // False when the font cannot be opened (texts then measure as empty and are not drawn).
    bool Ready() const { return _painter.Ready(); }
    const std::string& Error() const { return _glyphs.Error(); }

    // In reference pixels, as IRenderer::MeasureText.
    TextMetrics Measure(std::string_view text, const TextStyle& style, Vec2 box) {
        return _painter.Measure(text, style, box);
    }
    // Draws `command` (reference pixels) at `scale` output pixels per reference pixel plus `offset`,
    // clipped to its box and to `outerClip` (output pixels), if any; into `raster` in software.
    void Draw(const DrawText& command, float scale, Vec2 offset, const Rect* outerClip,
              Rasterizer* raster = nullptr);

    // Drops glyph images and layouts unused for a while; called once a frame.
    void EndFrame() { _painter.EndFrame(); }
    // Glyph images alive now (for the benchmark and the memory check).
    std::size_t TextureCount() const { return _painter.TextureCount(); }
    const TextPainter& Painter() const { return _painter; }
    // Fonts open now (one per face and weight, whatever the sizes drawn).
    std::size_t FontCount() const { return _painter.FontCount(); }

private:
    void DrawOnGpu(const TextPlacement& placement, const Rect* outerClip);

    SDL_Renderer* _renderer;
    StbGlyphSource _glyphs;
    TextPainter _painter;
};

} // namespace Engine
