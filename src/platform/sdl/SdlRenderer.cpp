// Draws the engine's draw lists with an SDL_Renderer: on a GPU through SDL's textures and geometry, or
// with a software renderer by our own (platform/raster) straight into the window's or a canvas's surface.
#include "platform/sdl/SdlRenderer.h"

#include "engine/platform/IPlatform.h"
#include "engine/render/Screen.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

// Counted in `_frame`, which moves on only when a shown frame is drawn through SDL's textures, so
// time spent hidden ages nothing. A texture last used in frame 100 is still kept at the end of
// frame 400 and destroyed at the end of frame 401.
constexpr std::uint64_t kKeepTextureFrames = 300;

SDL_BlendMode BlendOf(EBlend blend) {
    return blend == EBlend::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
}

SDL_Color ToSdl(Color c) {
    return {c.r, c.g, c.b, c.a};
}

// A failed query counts as not software, so the renderer is then driven through textures and
// SdlText.
bool IsSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

} // namespace

// Exactly one of `_soft` and `_text` is made here, and which one exists is the switch the other
// methods branch on: code past a `_soft` check may use `_text` without testing it. The scale is
// worked out at once so that it fits the output before the first Submit.
SdlRenderer::SdlRenderer(SDL_Renderer* renderer, std::filesystem::path fontFile, SDL_Surface* target)
    : _renderer(renderer), _target(target) {
    if (IsSoftware(renderer)) {
        _soft = std::make_unique<SoftwareRenderer>(std::move(fontFile));
    } else {
        _text = std::make_unique<SdlText>(renderer, std::move(fontFile));
    }
    UpdateScale();
}

// Must run while the SDL_Renderer is alive, since destroying that frees its textures too and would
// leave these pointers dangling. SdlPlatform's destructor keeps this order by resetting its drawer
// first.
SdlRenderer::~SdlRenderer() {
    for (auto& [id, cached] : _textures)
        SDL_DestroyTexture(cached.texture);
}

void SdlRenderer::UpdateScale() {
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(_renderer, &width, &height);
    // An output without area keeps the last scale and offset, so the scale never drops to zero.
    if (width <= 0 || height <= 0) return;
    // A window's renderer makes the screen take the window's aspect; a canvas drawing a recorded frame
    // shows that frame's screen as it is, letterboxed if its own aspect differs.
    if (_drivesScreen) Screen::FitTo(static_cast<float>(width), static_cast<float>(height));
    const Vec2 screen = Screen::Size();
    // The smaller ratio makes the whole screen fit, and the offset centres it. A 1080 x 1920
    // screen on a 540 x 1200 output has ratios 0.5 and 0.625: the scale is 0.5, the picture 540 x
    // 960, and the offset (0, 120).
    _scale = std::min(static_cast<float>(width) / screen.x, static_cast<float>(height) / screen.y);
    _offset = {(static_cast<float>(width) - screen.x * _scale) * 0.5f,
               (static_cast<float>(height) - screen.y * _scale) * 0.5f};
}

// Measured by the same text code that will draw it, so layout and drawing agree on either path.
TextMetrics SdlRenderer::MeasureText(std::string_view text, const TextStyle& style, Vec2 box) {
    return _soft ? _soft->MeasureText(text, style, box) : _text->Measure(text, style, box);
}

const TextPainter& SdlRenderer::Text() const {
    return _soft ? _soft->Text() : _text->Painter();
}

void SdlRenderer::Submit(const DrawList& list) {
    // Before the `_shown` test, so the scale and the screen's shape follow the output even while
    // nothing is drawn.
    UpdateScale();
    if (!_shown) return;
    if (_soft) {
        DrawSoftware(list);
        return;
    }
    ++_frame;
    _drawCalls = 0;
    _clipped = false;
    // SDL keeps the clip between calls, and one left on would cut the background fill below.
    SDL_RenderSetClipRect(_renderer, nullptr);
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
    // Bars only where the window's aspect differs from the canvas.
    if (_offset.x > 0.0f || _offset.y > 0.0f) {
        // Clears the whole output to black; the background fill then covers the canvas, and what
        // stays black is the bars.
        SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 255);
        SDL_RenderClear(_renderer);
    }
    const Color bg = list.Background();
    SDL_SetRenderDrawColor(_renderer, bg.r, bg.g, bg.b, 255);
    const SDL_FRect canvas{_offset.x, _offset.y, Screen::Width() * _scale, Screen::Height() * _scale};
    SDL_RenderFillRectF(_renderer, &canvas);
    for (const DrawCommand& command : list.Commands()) {
        if (const auto* quad = std::get_if<DrawQuad>(&command)) {
            DrawQuadCommand(*quad);
        } else if (const auto* rect = std::get_if<DrawRect>(&command)) {
            DrawRectCommand(*rect);
        } else if (const auto* text = std::get_if<DrawText>(&command)) {
            _text->Draw(*text, _scale, _offset, _clipped ? &_clip : nullptr, nullptr);
            ++_drawCalls;
        } else if (const auto* clip = std::get_if<SetClip>(&command)) {
            ApplyClip(*clip);
        }
    }
    SDL_RenderSetClipRect(_renderer, nullptr);
    _text->EndFrame();
    // After the commands, when each texture drawn in this frame already carries the current frame
    // number.
    DropUnused();
}

void SdlRenderer::DrawSoftware(const DrawList& list) {
    SDL_Surface* surface = _target;
    if (!surface) surface = SDL_GetWindowSurface(SDL_RenderGetWindow(_renderer));
    // Asked for anew on each submit, because SDL replaces a window's surface when the window is
    // resized.
    if (!surface || surface->w <= 0 || surface->h <= 0) return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    const Uint32 format = surface->format->format;
    if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) {
        // The pitch is in bytes and the target wants pixels per row: 4352 bytes make a stride of
        // 1088, even if only 1080 of them are visible.
        _soft->SetTarget(static_cast<std::uint32_t*>(surface->pixels), surface->w, surface->h,
                         surface->pitch / 4);
        _soft->Submit(list);
    } else {
        // Another layout (a 16-bit or BGR screen): drawn in ours, converted once.
        _scratch.resize(static_cast<std::size_t>(surface->w) * static_cast<std::size_t>(surface->h));
        _soft->SetTarget(_scratch.data(), surface->w, surface->h, surface->w);
        _soft->Submit(list);
        // After a skipped submit the surface still holds the last converted frame, so converting
        // again would gain nothing.
        if (!_soft->LastSubmitSkipped())
            SDL_ConvertPixels(surface->w, surface->h, SDL_PIXELFORMAT_ARGB8888, _scratch.data(),
                              surface->w * 4, format, surface->pixels, surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

// One texture per image id, created on first use and filled again in place when the image's
// version changes. Null means the image cannot be drawn now.
SDL_Texture* SdlRenderer::TextureFor(const ImagePtr& image) {
    if (!image || image->Width() <= 0) return nullptr;
    CachedTexture& cached = _textures[image->Id()];
    cached.lastUsed = _frame;
    if (cached.texture && cached.version == image->Version()) return cached.texture;
    if (!cached.texture) {
        cached.texture = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                           image->Width(), image->Height());
        // The entry stays without a texture, so the next quad with this image tries again; with
        // `image` still unset it counts as expired and DropUnused removes it.
        if (!cached.texture) return nullptr;
        cached.image = image;
    }
    SDL_UpdateTexture(cached.texture, nullptr, image->Pixels().data(), image->Width() * 4);
    cached.version = image->Version();
    return cached.texture;
}

// Corners run top left, top right, bottom right, bottom left, as the texture coordinates below
// assume. The cheap rectangle calls are tried first, and what they cannot express goes to
// SDL_RenderGeometry.
void SdlRenderer::DrawQuadCommand(const DrawQuad& quad) {
    std::array<Vec2, 4> p;
    for (std::size_t i = 0; i < 4; ++i)
        p[i] = quad.corners[i] * _scale + _offset;
    SDL_Texture* texture = quad.image ? TextureFor(quad.image) : nullptr;
    // A quad whose texture failed is left out; going on would paint it as a plain coloured block.
    if (quad.image && !texture) return;
    const bool oneColor = quad.colors[0] == quad.colors[1] && quad.colors[0] == quad.colors[2] &&
                          quad.colors[0] == quad.colors[3];
    if (oneColor && quad.colors[0].a == 0) return;
    // An upright rectangle, the usual case, goes through the plain (and in software, much faster) copy.
    const bool upright = !quad.customSource && p[0].y == p[1].y && p[2].y == p[3].y && p[0].x == p[3].x &&
                         p[1].x == p[2].x && p[3].y > p[0].y && p[1].x != p[0].x;
    if (upright && oneColor) {
        const Color c = quad.colors[0];
        // Only a left-right mirror reaches this point, as `upright` demands that y grows
        // downwards. With p[0].x = 200 and p[1].x = 100 the destination starts at 100, is 100 wide
        // and is copied flipped.
        const bool flipped = p[1].x < p[0].x;
        const SDL_FRect dest{std::min(p[0].x, p[1].x), p[0].y, std::fabs(p[1].x - p[0].x), p[3].y - p[0].y};
        if (texture) {
            const Rect& s = quad.source;
            const Rect src = s.Empty() ? Rect{0, 0, static_cast<float>(quad.image->Width()),
                                              static_cast<float>(quad.image->Height())}
                                       : s;
            const SDL_Rect source{static_cast<int>(src.x), static_cast<int>(src.y),
                                  static_cast<int>(src.width), static_cast<int>(src.height)};
            // Blend mode and tint belong to the texture, which all quads of this image share, so
            // they are set before each copy.
            SDL_SetTextureBlendMode(texture, BlendOf(quad.blend));
            SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
            SDL_SetTextureAlphaMod(texture, c.a);
            SDL_RenderCopyExF(_renderer, texture, &source, &dest, 0.0, nullptr,
                              flipped ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
        } else {
            // An opaque fill needs no blending, which in software is many times faster.
            SDL_SetRenderDrawBlendMode(_renderer, c.a == 255 && quad.blend == EBlend::Alpha
                                                      ? SDL_BLENDMODE_NONE
                                                      : BlendOf(quad.blend));
            SDL_SetRenderDrawColor(_renderer, c.r, c.g, c.b, c.a);
            SDL_RenderFillRectF(_renderer, &dest);
        }
        ++_drawCalls;
        return;
    }
    // Rotated, skewed or shaded: two triangles.
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (texture) {
        const float w = static_cast<float>(quad.image->Width());
        const float h = static_cast<float>(quad.image->Height());
        const Rect src = quad.source.Empty() ? Rect{0, 0, w, h} : quad.source;
        // Geometry takes texture coordinates as fractions of the image: a source at x = 64, 32
        // wide, in a 256-pixel image gives u0 = 0.25 and u1 = 0.375.
        u0 = src.x / w;
        v0 = src.y / h;
        u1 = (src.x + src.width) / w;
        v1 = (src.y + src.height) / h;
        SDL_SetTextureBlendMode(texture, BlendOf(quad.blend));
        // The tint travels in the vertex colours here; white clears what an earlier upright quad
        // left on the texture.
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
    }
    SDL_FPoint uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    // Custom points, one per corner in image pixels, replace the source rectangle altogether.
    if (texture && quad.customSource) {
        for (std::size_t i = 0; i < 4; ++i) {
            uv[i] = {quad.sourcePoints[i].x / static_cast<float>(quad.image->Width()),
                     quad.sourcePoints[i].y / static_cast<float>(quad.image->Height())};
        }
    }
    SDL_Vertex vertices[4];
    for (std::size_t i = 0; i < 4; ++i) {
        vertices[i].position = {p[i].x, p[i].y};
        vertices[i].color = ToSdl(quad.colors[i]);
        vertices[i].tex_coord = uv[i];
    }
    static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
    // Without a texture, geometry blends by the renderer's draw mode; with one, by the mode set on
    // the texture above.
    if (!texture) SDL_SetRenderDrawBlendMode(_renderer, BlendOf(quad.blend));
    SDL_RenderGeometry(_renderer, texture, vertices, 4, kIndices, 6);
    ++_drawCalls;
}

void SdlRenderer::DrawRectCommand(const DrawRect& command) {
    const Color c = command.color;
    if (c.a == 0) return;
    SDL_SetRenderDrawBlendMode(_renderer, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(_renderer, c.r, c.g, c.b, c.a);
    const Rect r{command.rect.x * _scale + _offset.x, command.rect.y * _scale + _offset.y,
                 command.rect.width * _scale, command.rect.height * _scale};
    if (command.thickness <= 0.0f) {
        const SDL_FRect dest{r.x, r.y, r.width, r.height};
        SDL_RenderFillRectF(_renderer, &dest);
        ++_drawCalls;
        return;
    }
    // At most half of either side, so opposite edges never overlap. A 100 x 40 frame with a
    // thickness of 30 gets t = 20: top and bottom meet and the side edges have no height.
    const float t = std::min({command.thickness * _scale, r.width * 0.5f, r.height * 0.5f});
    // The side edges fit between the top and bottom ones, because a translucent colour would blend
    // twice where corners overlapped.
    const SDL_FRect edges[4] = {{r.x, r.y, r.width, t},
                                {r.x, r.y + r.height - t, r.width, t},
                                {r.x, r.y + t, t, r.height - 2 * t},
                                {r.x + r.width - t, r.y + t, t, r.height - 2 * t}};
    SDL_RenderFillRectsF(_renderer, edges, 4);
    ++_drawCalls;
}

// A new clip replaces the one before it; they do not nest. `_clip` keeps the unrounded rectangle
// in output pixels for the text drawing.
void SdlRenderer::ApplyClip(const SetClip& clip) {
    _clipped = clip.enabled;
    if (!clip.enabled) {
        SDL_RenderSetClipRect(_renderer, nullptr);
        return;
    }
    _clip = {clip.rect.x * _scale + _offset.x, clip.rect.y * _scale + _offset.y, clip.rect.width * _scale,
             clip.rect.height * _scale};
    // Both ends are rounded outwards, so partly covered pixels stay in. From x = 10.6 with a width
    // of 20 the clip runs from 10 to 31, 21 pixels; rounding the width by itself would lose the
    // last column.
    const SDL_Rect rect{static_cast<int>(std::floor(_clip.x)), static_cast<int>(std::floor(_clip.y)),
                        static_cast<int>(std::ceil(_clip.x + _clip.width) - std::floor(_clip.x)),
                        static_cast<int>(std::ceil(_clip.y + _clip.height) - std::floor(_clip.y))};
    // An empty clip rectangle means "no clip" to SDL; a one-pixel one off screen clips everything.
    if (rect.w <= 0 || rect.h <= 0) {
        const SDL_Rect nothing{-2, -2, 1, 1};
        SDL_RenderSetClipRect(_renderer, &nothing);
        return;
    }
    SDL_RenderSetClipRect(_renderer, &rect);
}

void SdlRenderer::DropUnused() {
    for (auto it = _textures.begin(); it != _textures.end();) {
        // Gone images cannot come back under the same id, so their textures go at once.
        if (it->second.image.expired() || _frame - it->second.lastUsed > kKeepTextureFrames) {
            SDL_DestroyTexture(it->second.texture);
            // `erase` returns the next entry, so the iterator moves on only in the other branch.
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace Engine
