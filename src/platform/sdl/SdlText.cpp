// The shared text painter's pieces drawn by SDL: textures made once per glyph image (in its colour,
// straight alpha, faded by alpha modulation), clipped with the renderer's clip rectangle.
#include "platform/sdl/SdlText.h"

#include <SDL.h>

namespace Engine {

namespace {

SDL_Rect ToSdl(const PixelRect& r) {
    return {r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0};
}

SDL_Rect OuterToSdl(const Rect& r) {
    return {static_cast<int>(std::floor(r.x)), static_cast<int>(std::floor(r.y)),
            static_cast<int>(std::ceil(r.x + r.width) - std::floor(r.x)),
            static_cast<int>(std::ceil(r.y + r.height) - std::floor(r.y))};
}

// The image as a texture of the renderer's, kept with the image so that it goes when the image does.
SDL_Texture* TextureOf(SDL_Renderer* renderer, TextGlyphs& glyphs) {
    if (glyphs.texture) return static_cast<SDL_Texture*>(glyphs.texture.get());
    const GlyphCoverage& coverage = glyphs.coverage;
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                             coverage.width, coverage.height);
    if (!texture) return nullptr;
    const std::uint32_t rgb = (static_cast<std::uint32_t>(glyphs.color.r) << 16) |
                              (static_cast<std::uint32_t>(glyphs.color.g) << 8) | glyphs.color.b;
    std::vector<std::uint32_t> pixels(coverage.alpha.size());
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (static_cast<std::uint32_t>(coverage.alpha[i]) << 24) | rgb;
    SDL_UpdateTexture(texture, nullptr, pixels.data(), coverage.width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    glyphs.texture =
        std::shared_ptr<void>(texture, [](void* t) { SDL_DestroyTexture(static_cast<SDL_Texture*>(t)); });
    return texture;
}

} // namespace

SdlText::SdlText(SDL_Renderer* renderer, std::filesystem::path fontFile)
    : _renderer(renderer), _glyphs(std::move(fontFile)), _painter(_glyphs) {}

SdlText::~SdlText() = default;

void SdlText::Draw(const DrawText& command, float scale, Vec2 offset, const Rect* outerClip,
                   Rasterizer* raster) {
    if (!_renderer) return;
    if (raster) {
        _painter.Draw(command, scale, offset, outerClip, *raster);
        return;
    }
    thread_local TextPlacement placement;
    if (_painter.Place(command, scale, offset, outerClip, placement)) DrawOnGpu(placement, outerClip);
}

void SdlText::DrawOnGpu(const TextPlacement& placement, const Rect* outerClip) {
    const SDL_Rect clip = ToSdl(placement.clip);
    SDL_RenderSetClipRect(_renderer, &clip);
    for (const PlacedGlyphs& piece : placement.pieces) {
        SDL_Texture* texture = TextureOf(_renderer, *piece.glyphs);
        if (!texture) continue;
        // Whole pixels keep glyph edges sharp.
        const SDL_Rect dest{piece.X(), piece.Y(), piece.W(), piece.H()};
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, piece.alpha);
        SDL_RenderCopy(_renderer, texture, nullptr, &dest);
    }
    if (outerClip) {
        const SDL_Rect outer = OuterToSdl(*outerClip);
        SDL_RenderSetClipRect(_renderer, &outer);
    } else {
        SDL_RenderSetClipRect(_renderer, nullptr);
    }
}

} // namespace Engine
