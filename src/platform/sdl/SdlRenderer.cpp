/*
 * Turns a DrawList of quads, rectangles, text and clips, given in reference coordinates, into
 * pixels scaled and centred in the output. Submit drives it: on a hardware renderer it issues SDL
 * calls with one cached texture per image; on a software one it writes straight into the surface
 * through a Rasterizer. The software path first prepares new pictures, on several threads when
 * there is enough work, then draws in list order, reusing copies baked at their final size. Both
 * paths share the scale, the offset, the clip and the _textures cache, and each drawn frame ends
 * by evicting what has gone stale.
 */
#include "platform/sdl/SdlRenderer.h"

#include "engine/platform/IPlatform.h"
#include "engine/render/Screen.h"

#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace Engine {

namespace {

// Ages count in frames really drawn: Submit returns before raising _frame when it skips, so a
// static screen ages nothing. An entry last used in frame 100 is still kept in frame 400 and goes
// in frame 401.
constexpr std::uint64_t kKeepTextureFrames = 300;
// Baked quads of a size no longer drawn go after a few seconds: not so soon that an effect coming
// back (a burst each second, a skill every few) finds its sizes gone and bakes them all again, which
// costs its frames more than drawing them scaled would. The byte cap bounds them all the same.
constexpr std::uint64_t kKeepBakedFrames = 300;
// These limits apply to the full size of the quad on screen, before cropping. The upper one is
// 4194304 pixels, 16 MB at four bytes each. The lower one is 1024, so a 32 x 32 quad is baked
// while a 33 x 31 one, at 1023, is drawn directly.
constexpr int kMaxBakedPixels = 2048 * 2048;
constexpr int kMinBakedPixels = 32 * 32;
// Threads, the drawing one among them, that make a new scene's pictures.
constexpr std::size_t kPrepareThreads = 4;

SDL_BlendMode BlendOf(EBlend blend) {
    return blend == EBlend::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
}

SDL_Color ToSdl(Color c) {
    return {c.r, c.g, c.b, c.a};
}

} // namespace

namespace {

// A failed query answers false, so such a renderer takes the hardware path.
bool IsSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

// The pixels a plain rectangle fills: its corner and size cut to whole pixels, at least one, as SDL's
// own rectangle fill does (screens and their golden images were made with it).
PixelRect FillPixels(const Rect& r) {
    // The clamp comes before the cast because converting a float beyond the range of int is
    // undefined. The cast cuts toward zero: a rectangle at 10.7, 5.2 sized 3.9 x 0.4 fills x from
    // 10 up to 13 and y from 5 up to 6, the end values excluded.
    const auto whole = [](float v) { return static_cast<int>(std::clamp(v, -1.0e7f, 1.0e7f)); };
    const int x = whole(r.x);
    const int y = whole(r.y);
    return {x, y, x + std::max(whole(r.width), 1), y + std::max(whole(r.height), 1)};
}

} // namespace

// The renderer is borrowed and has to outlive this object, since the destructor still destroys
// textures made from it. `target` may be null: the software path then draws on the window's own
// surface.
SdlRenderer::SdlRenderer(SDL_Renderer* renderer, std::filesystem::path fontFile, SDL_Surface* target)
    : _renderer(renderer), _target(target), _text(renderer, std::move(fontFile), IsSoftware(renderer)) {
    // Picks the path Submit takes: true for the Rasterizer with baked pictures, false for SDL's
    // drawing calls.
    _bake = IsSoftware(renderer);
    UpdateScale();
}

SdlRenderer::~SdlRenderer() {
    for (auto& [id, cached] : _textures)
        SDL_DestroyTexture(cached.texture);
}

// Works out how reference coordinates map to output pixels: output = reference * _scale + _offset.
// The smaller of the two ratios is taken so the whole screen fits, and the rest is split evenly
// into bars. A 1080 x 1920 screen in a 1200 x 1920 output gets scale 1 and an offset of 60, 0.
void SdlRenderer::UpdateScale() {
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(_renderer, &width, &height);
    // With no output area the last scale and offset stay in force, which also keeps a zero scale
    // out of the later drawing.
    if (width <= 0 || height <= 0) return;
    // A window's renderer makes the screen take the window's aspect; a canvas drawing a recorded frame
    // shows that frame's screen as it is, letterboxed if its own aspect differs.
    if (_drivesScreen) Screen::FitTo(static_cast<float>(width), static_cast<float>(height));
    // Read after FitTo, which may just have changed it.
    const Vec2 screen = Screen::Size();
    _scale = std::min(static_cast<float>(width) / screen.x, static_cast<float>(height) / screen.y);
    _offset = {(static_cast<float>(width) - screen.x * _scale) * 0.5f,
               (static_cast<float>(height) - screen.y * _scale) * 0.5f};
}

TextMetrics SdlRenderer::MeasureText(std::string_view text, const TextStyle& style, Vec2 box) {
    return _text.Measure(text, style, box);
}

// Gives the hardware path its texture for an image, uploading the pixels only when the texture is
// new or the image's version has moved on. A later version goes into the same texture, so this
// counts on an image keeping its width and height under one id. Null means there is nothing to
// draw: no image, no width, or SDL could not create the texture.
SDL_Texture* SdlRenderer::TextureFor(const ImagePtr& image) {
    if (!image || image->Width() <= 0) return nullptr;
    CachedTexture& cached = _textures[image->Id()];
    cached.lastUsed = _frame;
    if (cached.texture && cached.version == image->Version()) return cached.texture;
    if (!cached.texture) {
        cached.texture = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                           image->Width(), image->Height());
        if (!cached.texture) return nullptr;
        cached.image = image;
    }
    SDL_UpdateTexture(cached.texture, nullptr, image->Pixels().data(), image->Width() * 4);
    cached.version = image->Version();
    return cached.texture;
}

void SdlRenderer::Submit(const DrawList& list) {
    // A frame the same as the last one (a static screen) is not drawn again: in software the window
    // keeps its pixels, and drawing them anew is nearly all of such a frame's cost.
    const float oldScale = _scale;
    const Vec2 oldOffset = _offset;
    UpdateScale();
    // The versions are saved as numbers, one per quad with an image, in list order. The list kept
    // in _last points at the same images, so asking those for their version later would give
    // today's value and hide that their pixels had changed.
    std::vector<std::uint32_t> versions;
    for (const DrawCommand& command : list.Commands()) {
        if (const auto* quad = std::get_if<DrawQuad>(&command); quad && quad->image)
            versions.push_back(quad->image->Version());
    }
    // Skipping needs the software path, an earlier frame, the same placement, the same image
    // versions and the same commands. A resize changes the scale or offset, and so forces a redraw
    // even when the list is the same.
    _skipped = _bake && _hasLast && _scale == oldScale && _offset == oldOffset && versions == _lastVersions &&
               list.SameDrawing(_last);
    // Leaving here, before _frame rises, means a skipped frame neither ages the caches nor touches
    // the record of sizes: "the frame before" in BakesNow is the last one drawn.
    if (_skipped) return;
    _last = list;
    _lastVersions = std::move(versions);
    _hasLast = true;
    ++_frame;
    _drawCalls = 0;
    // A list starts unclipped, whatever clip the previous one ended with.
    _clipped = false;
    if (_bake) {
        DrawSoftware(list);
    } else {
        SDL_RenderSetClipRect(_renderer, nullptr);
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
        // Bars only where the window's aspect differs from the canvas.
        if (_offset.x > 0.0f || _offset.y > 0.0f) {
            SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 255);
            SDL_RenderClear(_renderer);
        }
        const Color bg = list.Background();
        SDL_SetRenderDrawColor(_renderer, bg.r, bg.g, bg.b, 255);
        // Fills the canvas area alone, so the bars cleared to black above stay black. The alpha of
        // the background is ignored: it is painted opaque, with blending off.
        const SDL_FRect canvas{_offset.x, _offset.y, Screen::Width() * _scale, Screen::Height() * _scale};
        SDL_RenderFillRectF(_renderer, &canvas);
        for (const DrawCommand& command : list.Commands()) {
            if (const auto* quad = std::get_if<DrawQuad>(&command)) {
                DrawQuadCommand(*quad);
            } else if (const auto* rect = std::get_if<DrawRect>(&command)) {
                DrawRectCommand(*rect);
            } else if (const auto* text = std::get_if<DrawText>(&command)) {
                _text.Draw(*text, _scale, _offset, _clipped ? &_clip : nullptr, nullptr);
                ++_drawCalls;
            } else if (const auto* clip = std::get_if<SetClip>(&command)) {
                ApplyClip(*clip);
            }
        }
        SDL_RenderSetClipRect(_renderer, nullptr);
    }
    _text.EndFrame();
    // This frame's sizes become the ones BakesNow compares with in the next drawn frame. A
    // moved-from container holds no promised content, hence the clear.
    _sizesBefore = std::move(_sizesNow);
    _sizesNow.clear();
    DropUnused();
}

// Draws one quad with SDL. Corners run top left, top right, bottom right, bottom left, as the
// texture coordinates further down show. An upright quad of one colour becomes a plain copy or
// fill; the others become triangles with a colour per corner. A quad whose image gives no texture
// is left out rather than drawn as a plain coloured shape.
void SdlRenderer::DrawQuadCommand(const DrawQuad& quad) {
    std::array<Vec2, 4> p;
    for (std::size_t i = 0; i < 4; ++i)
        p[i] = quad.corners[i] * _scale + _offset;
    SDL_Texture* texture = quad.image ? TextureFor(quad.image) : nullptr;
    if (quad.image && !texture) return;
    const bool oneColor = quad.colors[0] == quad.colors[1] && quad.colors[0] == quad.colors[2] &&
                          quad.colors[0] == quad.colors[3];
    if (oneColor && quad.colors[0].a == 0) return;
    // An upright rectangle, the usual case, goes through the plain (and in software, much faster) copy.
    const bool upright = !quad.customSource && p[0].y == p[1].y && p[2].y == p[3].y && p[0].x == p[3].x &&
                         p[1].x == p[2].x && p[3].y > p[0].y && p[1].x != p[0].x;
    if (upright && oneColor) {
        const Color c = quad.colors[0];
        // The upright test lets the right corners lie left of the left ones, which is how a
        // mirrored picture arrives. The destination is then built from the smaller x and a
        // positive width, and the mirroring is handed to SDL as a flip.
        const bool flipped = p[1].x < p[0].x;
        const SDL_FRect dest{std::min(p[0].x, p[1].x), p[0].y, std::fabs(p[1].x - p[0].x), p[3].y - p[0].y};
        if (texture) {
            const Rect& s = quad.source;
            const Rect src = s.Empty() ? Rect{0, 0, static_cast<float>(quad.image->Width()),
                                              static_cast<float>(quad.image->Height())}
                                       : s;
            const SDL_Rect source{static_cast<int>(src.x), static_cast<int>(src.y),
                                  static_cast<int>(src.width), static_cast<int>(src.height)};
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
        // Texture coordinates are fractions of the image: a source starting at x 64 in a 256 pixel
        // wide image gives u0 = 0.25. With no texture they stay 0 to 1 and have no effect.
        u0 = src.x / w;
        v0 = src.y / h;
        u1 = (src.x + src.width) / w;
        v1 = (src.y + src.height) / h;
        SDL_SetTextureBlendMode(texture, BlendOf(quad.blend));
        // The tint travels in the vertex colours here, so the texture's own modulation goes back
        // to neutral.
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
    }
    SDL_FPoint uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    // A custom source gives each corner its own point in the image, in pixels, in place of the
    // corners of the source rectangle.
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
    // Two triangles sharing the diagonal from corner 0 to corner 2.
    static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
    // Without a texture SDL blends geometry by the renderer's draw mode; with one, by the
    // texture's mode set above.
    if (!texture) SDL_SetRenderDrawBlendMode(_renderer, BlendOf(quad.blend));
    SDL_RenderGeometry(_renderer, texture, vertices, 4, kIndices, 6);
    ++_drawCalls;
}

// Fills a rectangle, or outlines it inwards when `thickness` is above zero. The outline is four
// strips counted as one draw call.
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
    // At half the width or height the strips meet, so a thicker outline goes no further. A 100 x
    // 20 rectangle with a thickness of 16 at scale 1 gets t = 10: top and bottom fill it and the
    // sides have height 0.
    const float t = std::min({command.thickness * _scale, r.width * 0.5f, r.height * 0.5f});
    // The side strips run between the top and bottom ones, so a translucent outline is not blended
    // twice at its corners.
    const SDL_FRect edges[4] = {{r.x, r.y, r.width, t},
                                {r.x, r.y + r.height - t, r.width, t},
                                {r.x, r.y + t, t, r.height - 2 * t},
                                {r.x + r.width - t, r.y + t, t, r.height - 2 * t}};
    SDL_RenderFillRectsF(_renderer, edges, 4);
    ++_drawCalls;
}

// ---- software ---------------------------------------------------------------------------------------

const PixelImage* SdlRenderer::PixelsFor(const ImagePtr& image) {
    if (!image || image->Width() <= 0) return nullptr;
    CachedTexture& cached = _textures[image->Id()];
    cached.lastUsed = _frame;
    if (cached.pixels.width > 0 && cached.version == image->Version()) return &cached.pixels;
    cached.image = image;
    cached.pixels = PixelImage::FromStraight(image->Pixels().data(), image->Width(), image->Height(),
                                             image->Width() * 4, PixelImage::EOrder::Rgba);
    cached.version = image->Version();
    return &cached.pixels;
}

void SdlRenderer::DrawSoftware(const DrawList& list) {
    // The pixels are written straight to the given surface or the window's, without going through
    // SDL's renderer.
    SDL_Surface* surface = _target;
    if (!surface) surface = SDL_GetWindowSurface(SDL_RenderGetWindow(_renderer));
    if (!surface || surface->w <= 0 || surface->h <= 0) return;
    // PlanBake crops by this size, so it has to be set before DrawCommands runs.
    _outputWidth = surface->w;
    _outputHeight = surface->h;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    const Uint32 format = surface->format->format;
    // Both layouts hold 32 bits with red, green and blue in the places the Rasterizer writes them,
    // so it can work in the surface itself. SDL counts the pitch in bytes and the Rasterizer in
    // pixels, hence the division by 4.
    const bool direct = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
    if (direct) {
        Rasterizer raster(static_cast<std::uint32_t*>(surface->pixels), surface->w, surface->h,
                          surface->pitch / 4);
        DrawCommands(list, raster);
    } else {
        // Another layout (a 16-bit or BGR screen): drawn in ours, converted once.
        _scratch.resize(static_cast<std::size_t>(surface->w) * static_cast<std::size_t>(surface->h));
        Rasterizer raster(_scratch.data(), surface->w, surface->h, surface->w);
        DrawCommands(list, raster);
        SDL_ConvertPixels(surface->w, surface->h, SDL_PIXELFORMAT_ARGB8888, _scratch.data(), surface->w * 4,
                          format, surface->pixels, surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

// Draws the list in order, so later commands cover earlier ones. PrepareNew goes first so that the
// quads below mostly find their pictures made; what it leaves out is made on demand.
void SdlRenderer::DrawCommands(const DrawList& list, Rasterizer& raster) {
    PrepareNew(list);
    // Bars only where the window's aspect differs from the canvas.
    if (_offset.x > 0.0f || _offset.y > 0.0f) raster.Fill(raster.Bounds(), Color::Black());
    const Color bg = list.Background();
    // Each edge is rounded on its own instead of rounding a width, so the canvas meets the bars at
    // the same pixel boundaries used for the quads.
    const PixelRect canvas{PixelEdge(_offset.x), PixelEdge(_offset.y),
                           PixelEdge(_offset.x + Screen::Width() * _scale),
                           PixelEdge(_offset.y + Screen::Height() * _scale)};
    raster.Fill(canvas, Color{bg.r, bg.g, bg.b, 255});
    for (const DrawCommand& command : list.Commands()) {
        if (const auto* quad = std::get_if<DrawQuad>(&command)) {
            SoftQuad(*quad, raster);
        } else if (const auto* rect = std::get_if<DrawRect>(&command)) {
            SoftRect(*rect, raster);
        } else if (const auto* text = std::get_if<DrawText>(&command)) {
            _text.Draw(*text, _scale, _offset, _clipped ? &_clip : nullptr, &raster);
            ++_drawCalls;
        } else if (const auto* clip = std::get_if<SetClip>(&command)) {
            _clipped = clip->enabled;
            if (clip->enabled) {
                // The clip is kept twice: as exact output coordinates for the text, and in whole
                // pixels inside the Rasterizer for the rest.
                _clip = {clip->rect.x * _scale + _offset.x, clip->rect.y * _scale + _offset.y,
                         clip->rect.width * _scale, clip->rect.height * _scale};
                raster.SetClip(ClipRect(*clip));
            } else {
                raster.ClearClip();
            }
        }
    }
    raster.ClearClip();
}

PixelRect SdlRenderer::ClipRect(const SetClip& clip) const {
    const Rect r{clip.rect.x * _scale + _offset.x, clip.rect.y * _scale + _offset.y, clip.rect.width * _scale,
                 clip.rect.height * _scale};
    const PixelRect rect{static_cast<int>(std::floor(r.x)), static_cast<int>(std::floor(r.y)),
                         static_cast<int>(std::ceil(r.x + r.width)),
                         static_cast<int>(std::ceil(r.y + r.height))};
    return rect.Empty() ? PixelRect{} : rect;
}

// Draws one quad in software by the cheapest way that fits: a plain fill for one colour without an
// image, a baked copy for an upright picture or gradient, an upright scaled draw when SoftBaked
// declines, and a filtered draw for the remaining shapes.
void SdlRenderer::SoftQuad(const DrawQuad& quad, Rasterizer& raster) {
    std::array<Vec2, 4> p;
    for (std::size_t i = 0; i < 4; ++i)
        p[i] = quad.corners[i] * _scale + _offset;
    const PixelImage* image = quad.image ? PixelsFor(quad.image) : nullptr;
    if (quad.image && !image) return;
    const bool oneColor = quad.colors[0] == quad.colors[1] && quad.colors[0] == quad.colors[2] &&
                          quad.colors[0] == quad.colors[3];
    if (oneColor && quad.colors[0].a == 0) return;
    ++_drawCalls;
    const Rect whole{0, 0, static_cast<float>(image ? image->width : 1),
                     static_cast<float>(image ? image->height : 1)};
    const Rect src = quad.source.Empty() ? whole : quad.source;
    const bool upright = !quad.customSource && p[0].y == p[1].y && p[2].y == p[3].y && p[0].x == p[3].x &&
                         p[1].x == p[2].x && p[3].y > p[0].y && p[1].x != p[0].x;
    if (upright && !image && oneColor) {
        raster.Fill(
            FillPixels({std::min(p[0].x, p[1].x), p[0].y, std::fabs(p[1].x - p[0].x), p[3].y - p[0].y}),
            quad.colors[0], quad.blend);
        return;
    }
    if (upright) {
        const bool flipped = p[1].x < p[0].x;
        // True means the quad is dealt with, which includes one too small to show; false means it
        // still has to be drawn below.
        if ((image || !oneColor) && SoftBaked(quad, p, flipped, image, raster)) return;
        // On whole pixels, as a baked copy would be: the same picture drawn either way looks the same.
        const int x0 = PixelEdge(std::min(p[0].x, p[1].x));
        const int y0 = PixelEdge(p[0].y);
        const Rect dest{static_cast<float>(x0), static_cast<float>(y0),
                        static_cast<float>(PixelEdge(std::max(p[0].x, p[1].x)) - x0),
                        static_cast<float>(PixelEdge(p[3].y) - y0)};
        // Cut to whole source pixels, at least one each way, exactly as PlanBake does for its key.
        // Otherwise a picture would shift slightly when it changes between direct and baked
        // drawing.
        const Rect pixelSource{static_cast<float>(static_cast<int>(src.x)),
                               static_cast<float>(static_cast<int>(src.y)),
                               static_cast<float>(std::max(1, static_cast<int>(src.width))),
                               static_cast<float>(std::max(1, static_cast<int>(src.height)))};
        raster.DrawUpright(image, pixelSource, dest, quad.colors, quad.blend, flipped);
        return;
    }
    // Rotated, skewed or cut: drawn as it is, filtered.
    std::array<Vec2, 4> sourcePoints{Vec2{src.x, src.y}, Vec2{src.x + src.width, src.y},
                                     Vec2{src.x + src.width, src.y + src.height},
                                     Vec2{src.x, src.y + src.height}};
    if (quad.customSource) sourcePoints = quad.sourcePoints;
    raster.DrawQuad(image, sourcePoints, quad.customSource ? whole : src, p, quad.colors, quad.blend);
}

// The software twin of DrawRectCommand. FillPixels gives each strip at least one pixel, so a fine
// outline does not vanish when scaled down: a thickness of 1 at scale 0.5 makes t = 0.5 and still
// fills one pixel.
void SdlRenderer::SoftRect(const DrawRect& command, Rasterizer& raster) {
    const Color c = command.color;
    if (c.a == 0) return;
    const Rect r{command.rect.x * _scale + _offset.x, command.rect.y * _scale + _offset.y,
                 command.rect.width * _scale, command.rect.height * _scale};
    const auto pixels = [](float x0, float y0, float x1, float y1) {
        return FillPixels({x0, y0, x1 - x0, y1 - y0});
    };
    ++_drawCalls;
    if (command.thickness <= 0.0f) {
        raster.Fill(pixels(r.x, r.y, r.x + r.width, r.y + r.height), c);
        return;
    }
    const float t = std::min({command.thickness * _scale, r.width * 0.5f, r.height * 0.5f});
    const float right = r.x + r.width, bottom = r.y + r.height;
    raster.Fill(pixels(r.x, r.y, right, r.y + t), c);
    raster.Fill(pixels(r.x, bottom - t, right, bottom), c);
    raster.Fill(pixels(r.x, r.y + t, r.x + t, bottom - t), c);
    raster.Fill(pixels(right - t, r.y + t, right, bottom - t), c);
}

// Decides how an upright quad is drawn and, for Baked, fills in the whole plan. PrepareNew and
// SoftBaked both rely on it, so a copy made ahead has the very key that drawing looks up. It
// changes no state; for Invisible and Direct the plan may be partly filled and is not to be used.
SdlRenderer::EBake SdlRenderer::PlanBake(const DrawQuad& quad, const std::array<Vec2, 4>& p, bool flipped,
                                         BakePlan& plan) const {
    // The pixels whose centres the quad covers, as a direct draw would.
    const int x0 = PixelEdge(std::min(p[0].x, p[1].x));
    const int x1 = PixelEdge(std::max(p[0].x, p[1].x));
    const int y0 = PixelEdge(p[0].y);
    const int y1 = PixelEdge(p[3].y);
    const int width = x1 - x0;
    const int height = y1 - y0;
    if (width <= 0 || height <= 0) return EBake::Invisible; // smaller than a pixel: nothing shows
    // Small pictures (sparks, 9-slice corners) cost little drawn filtered; big ones are baked.
    const std::int64_t area = static_cast<std::int64_t>(width) * height;
    if (area > kMaxBakedPixels || area < kMinBakedPixels) return EBake::Direct;

    BakeKey& key = plan.key;
    // A blank start matters: cx0 and cy0 are written only when the quad is cropped, and a gradient
    // without an image leaves the image fields as they are here.
    key = {};
    if (quad.image) {
        const int imageWidth = quad.image->Width();
        const int imageHeight = quad.image->Height();
        const Rect src =
            quad.source.Empty()
                ? Rect{0, 0, static_cast<float>(imageWidth), static_cast<float>(imageHeight)}
                : quad.source;
        key.image = quad.image->Id();
        key.version = quad.image->Version();
        key.sx = static_cast<int>(src.x);
        key.sy = static_cast<int>(src.y);
        key.sw = std::max(1, static_cast<int>(src.width));
        key.sh = std::max(1, static_cast<int>(src.height));
        // A source reaching outside the image is not baked.
        if (key.sx < 0 || key.sy < 0 || key.sx + key.sw > imageWidth || key.sy + key.sh > imageHeight)
            return EBake::Direct;
    }
    key.width = width;
    key.height = height;
    key.cx1 = width;
    key.cy1 = height;
    // A quad larger than the output keeps just its visible part. In a 540 wide output, one from x
    // -100 to 700 is 800 wide and keeps columns 100 to 640. A quad that fits is baked whole even
    // when partly off screen, so sliding over the edge does not change its key.
    if (width > _outputWidth || height > _outputHeight) {
        const PixelRect shown = PixelRect{x0, y0, x1, y1}.Intersect({0, 0, _outputWidth, _outputHeight});
        if (shown.Empty()) return EBake::Invisible;
        key.cx0 = shown.x0 - x0;
        key.cy0 = shown.y0 - y0;
        key.cx1 = shown.x1 - x0;
        key.cy1 = shown.y1 - y0;
    }
    key.flip = flipped;
    plan.x0 = x0;
    plan.y0 = y0;
    // A uniform tint, or a uniform alpha under a gradient, is applied when drawing (colour and alpha
    // modulation), so a fade or a flash reuses one baked picture instead of baking one per frame.
    plan.mod = Color::White();
    const bool oneColor = quad.colors[0] == quad.colors[1] && quad.colors[0] == quad.colors[2] &&
                          quad.colors[0] == quad.colors[3];
    const bool oneAlpha = quad.colors[0].a == quad.colors[1].a && quad.colors[0].a == quad.colors[2].a &&
                          quad.colors[0].a == quad.colors[3].a;
    // For a red tint at alpha 128 the copy is baked in opaque white and `mod` carries the red and
    // the 128. A gradient with alpha 128 at each corner is baked opaque, with `mod` white at 128.
    // Corners of differing alpha are baked as they are and `mod` stays plain white.
    if (oneColor) {
        plan.mod = quad.colors[0];
    } else if (oneAlpha) {
        plan.mod.a = quad.colors[0].a;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        Color c = oneColor ? Color::White() : quad.colors[i];
        if (oneAlpha) c.a = 255;
        plan.colors[i] = c;
        key.colors[i] = (static_cast<std::uint32_t>(c.r) << 24) | (static_cast<std::uint32_t>(c.g) << 16) |
                        (static_cast<std::uint32_t>(c.b) << 8) | c.a;
    }
    return EBake::Baked;
}

bool SdlRenderer::BakesNow(const BakePlan& plan) const {
    // Baked when it appears, or when it keeps the size it had in the frame before; a picture that had
    // only other sizes then is changing size and is drawn scaled.
    const BakeKey& key = plan.key;
    // The picture without its size: the same source, colours and flip at two sizes share one
    // entry.
    const SizeKey picture{key.image, key.version, key.sx, key.sy, key.sw, key.sh, key.colors, key.flip};
    const auto before = _sizesBefore.find(picture);
    // A picture drawn 100 wide, then 104, then 104 again is baked at 100, drawn directly in the
    // second frame, and baked at 104 in the third, when the frame before had that size too.
    return before == _sizesBefore.end() ||
           std::find(before->second.begin(), before->second.end(), SizeOf(key)) != before->second.end();
}

// The crop counts as part of the size, so an oversized picture that scrolls, and shows another
// part in each frame, is seen as changing and is not baked anew every time.
SdlRenderer::Size SdlRenderer::SizeOf(const BakeKey& key) {
    return {key.width, key.height, key.cx0, key.cy0, key.cx1, key.cy1};
}

// Makes the copy a plan asks for. It is static and touches no cache, which lets PrepareNew call it
// from its threads. A null image gives a gradient.
PixelImage SdlRenderer::Bake(const PixelImage* image, const BakePlan& plan) {
    const BakeKey& key = plan.key;
    const Rect src{static_cast<float>(key.sx), static_cast<float>(key.sy), static_cast<float>(key.sw),
                   static_cast<float>(key.sh)};
    if (key.cx0 == 0 && key.cy0 == 0 && key.cx1 == key.width && key.cy1 == key.height)
        return Rasterizer::Resample(image, src, key.width, key.height, plan.colors, key.flip);
    // Only the part kept, drawn as the whole quad would be and cut by the picture's edges.
    PixelImage out;
    out.width = key.cx1 - key.cx0;
    out.height = key.cy1 - key.cy0;
    out.pixels.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 0u);
    Rasterizer target(out.pixels.data(), out.width, out.height, out.width);
    // The full-size quad is placed at minus the crop's corner, so the kept part lands at 0, 0 and
    // the buffer's edges cut off the rest. Scaling the cropped source by itself could sample it
    // differently.
    target.DrawUpright(image, src,
                       {static_cast<float>(-key.cx0), static_cast<float>(-key.cy0), static_cast<float>(key.width),
                        static_cast<float>(key.height)},
                       plan.colors, EBlend::Alpha, key.flip);
    // Notes whether each pixel has full alpha, since this buffer was filled by hand.
    out.opaque =
        std::all_of(out.pixels.begin(), out.pixels.end(), [](std::uint32_t p) { return (p >> 24) == 255u; });
    return out;
}

bool SdlRenderer::SoftBaked(const DrawQuad& quad, const std::array<Vec2, 4>& p, bool flipped,
                            const PixelImage* image, Rasterizer& raster) {
    BakePlan plan;
    const EBake how = PlanBake(quad, p, flipped, plan);
    if (how == EBake::Invisible) return true;
    if (how == EBake::Direct) return false;
    const BakeKey& key = plan.key;
    const SizeKey picture{key.image, key.version, key.sx, key.sy, key.sw, key.sh, key.colors, key.flip};
    // The size is recorded before the choice below, even if the quad then goes to a direct draw;
    // without that a picture that has settled at a new size would never count as steady. The list
    // holds each size once, however often the picture is drawn.
    auto& now = _sizesNow[picture];
    if (std::find(now.begin(), now.end(), SizeOf(key)) == now.end()) now.push_back(SizeOf(key));
    auto found = _baked.find(key);
    if (found == _baked.end()) {
        // Only a missing copy is subject to this test: one already in the cache is used even while
        // the picture is changing size.
        if (!BakesNow(plan)) return false;
        PixelImage pixels = Bake(image, plan);
        _bakedPixels += pixels.pixels.size();
        found = _baked.emplace(key, Baked{std::move(pixels), _frame}).first;
    }
    found->second.lastUsed = _frame;
    // A cropped copy starts at the crop's corner: with x0 = -100 and cx0 = 100 it goes to x 0.
    raster.Blit(found->second.pixels, plan.x0 + key.cx0, plan.y0 + key.cy0, plan.mod, quad.blend);
    return true;
}

// Converts the images and bakes the copies this list will need before drawing begins, sharing them
// among threads. The first loop collects the work, the threads write only into their own Work
// items, and the caches are filled once the threads are done. The tests mirror those of SoftQuad
// and PixelsFor, so what is made here is what drawing then asks for.
void SdlRenderer::PrepareNew(const DrawList& list) {
    // One piece of work per source picture: its conversion when it is new, then its bakes (a picture's
    // half-size levels are made on first use, so one picture stays on one thread).
    struct Work {
        ImagePtr image;
        bool convert = false;
        PixelImage converted;
        const PixelImage* pixels = nullptr;
        std::vector<BakePlan> bakes;
        std::vector<PixelImage> baked;
        std::size_t cost = 0;
    };
    std::vector<Work> work;
    std::map<std::uint64_t, std::size_t> byImage;
    std::vector<BakeKey> queued;
    for (const DrawCommand& command : list.Commands()) {
        const auto* quad = std::get_if<DrawQuad>(&command);
        if (!quad) continue;
        if (quad->image && quad->image->Width() <= 0) continue;
        const bool oneColor = quad->colors[0] == quad->colors[1] && quad->colors[0] == quad->colors[2] &&
                              quad->colors[0] == quad->colors[3];
        if ((oneColor && quad->colors[0].a == 0) || (!quad->image && oneColor)) continue;
        std::array<Vec2, 4> p;
        for (std::size_t i = 0; i < 4; ++i)
            p[i] = quad->corners[i] * _scale + _offset;
        const bool upright = !quad->customSource && p[0].y == p[1].y && p[2].y == p[3].y && p[0].x == p[3].x &&
                             p[1].x == p[2].x && p[3].y > p[0].y && p[1].x != p[0].x;
        // Equal to work.size() means no item yet. An image finds or adds its own just below; a
        // gradient has no source to share and gets one further down, once it is known to need a
        // bake.
        std::size_t slot = work.size();
        if (quad->image) {
            const auto [at, added] = byImage.emplace(quad->image->Id(), work.size());
            slot = at->second;
            if (added) {
                Work w;
                w.image = quad->image;
                const auto cached = _textures.find(quad->image->Id());
                w.convert = cached == _textures.end() || cached->second.pixels.width <= 0 ||
                            cached->second.version != quad->image->Version();
                // Points into _textures, which stays unchanged until the threads have joined.
                if (!w.convert) w.pixels = &cached->second.pixels;
                w.cost = w.convert ? static_cast<std::size_t>(quad->image->Width()) *
                                         static_cast<std::size_t>(quad->image->Height())
                                   : 0;
                work.push_back(std::move(w));
            }
        }
        // A turned or cut quad is drawn from the converted image, so it needs the conversion but
        // no bake.
        if (!upright) continue;
        BakePlan plan;
        if (PlanBake(*quad, p, p[1].x < p[0].x, plan) != EBake::Baked) continue;
        // Left out are copies already cached, pictures changing size, and a plan queued by an
        // earlier quad of this list.
        if (_baked.count(plan.key) != 0 || !BakesNow(plan) ||
            std::find(queued.begin(), queued.end(), plan.key) != queued.end())
            continue;
        queued.push_back(plan.key);
        if (slot == work.size()) work.emplace_back();
        work[slot].bakes.push_back(plan);
        // Cost is counted in pixels: converting a 200 x 100 image is 20000, and a 150 x 80 bake of
        // it adds 12000.
        work[slot].cost += static_cast<std::size_t>(plan.key.cx1 - plan.key.cx0) *
                           static_cast<std::size_t>(plan.key.cy1 - plan.key.cy0);
    }
    // Removing and sorting move the items, so the slots in byImage mean nothing from here on.
    std::erase_if(work, [](const Work& w) { return !w.convert && w.bakes.empty(); });
    if (work.size() < 2) return; // nothing to share: drawing makes it as it goes
    // Costliest first, so that a large item is not started last and waited for by idle threads.
    std::sort(work.begin(), work.end(), [](const Work& a, const Work& b) { return a.cost > b.cost; });
    std::atomic<std::size_t> next{0};
    const auto run = [&] {
        // fetch_add hands each index to exactly one thread. The vector no longer changes size, so
        // the pointer to w.converted taken below stays good.
        for (std::size_t i; (i = next.fetch_add(1)) < work.size();) {
            Work& w = work[i];
            if (w.convert) {
                w.converted = PixelImage::FromStraight(w.image->Pixels().data(), w.image->Width(),
                                                       w.image->Height(), w.image->Width() * 4,
                                                       PixelImage::EOrder::Rgba);
                w.pixels = &w.converted;
            }
            // The results keep the order of the plans; the merge at the end pairs them by index.
            for (const BakePlan& plan : w.bakes)
                w.baked.push_back(Bake(w.pixels, plan));
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // This thread works too, so the helpers are one fewer than each limit. Five items on eight
    // cores give min(4, 7, 3) = 3 helpers. An unknown core count is reported as 0, is raised to 1,
    // and leaves the work to this thread.
    const std::size_t helpers = std::min<std::size_t>({work.size() - 1, cores - 1, kPrepareThreads - 1});
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < helpers; ++i)
        threads.emplace_back(run);
    run();
    for (std::thread& thread : threads)
        thread.join();
    // From here one thread is left, so the caches can be changed without locks.
    for (Work& w : work) {
        if (w.convert) {
            CachedTexture& cached = _textures[w.image->Id()];
            cached.image = w.image;
            cached.version = w.image->Version();
            cached.lastUsed = _frame;
            cached.pixels = std::move(w.converted);
        }
        for (std::size_t i = 0; i < w.bakes.size(); ++i) {
            // The size is added before the pixels are moved away in the next line.
            _bakedPixels += w.baked[i].pixels.size();
            _baked.emplace(w.bakes[i].key, Baked{std::move(w.baked[i]), _frame});
        }
    }
}

// ---- on a GPU ---------------------------------------------------------------------------------------

void SdlRenderer::ApplyClip(const SetClip& clip) {
    _clipped = clip.enabled;
    if (!clip.enabled) {
        SDL_RenderSetClipRect(_renderer, nullptr);
        return;
    }
    _clip = {clip.rect.x * _scale + _offset.x, clip.rect.y * _scale + _offset.y, clip.rect.width * _scale,
             clip.rect.height * _scale};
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
    // _bakedPixels counts pixels at four bytes each. Over the cap, the least recently used copies
    // go first, until the rest fits; if one frame's copies exceed the cap, even some of those go.
    // _bakedPixels has to follow every insertion and removal, or this test drifts from what is
    // held.
    while (_bakedPixels * 4u > _bakedByteCap && !_baked.empty()) {
        auto oldest = std::min_element(_baked.begin(), _baked.end(), [](const auto& a, const auto& b) {
            return a.second.lastUsed < b.second.lastUsed;
        });
        _bakedPixels -= oldest->second.pixels.pixels.size();
        _baked.erase(oldest);
    }
    for (auto it = _baked.begin(); it != _baked.end();) {
        // lastUsed is never ahead of _frame, so the unsigned subtraction cannot wrap.
        if (_frame - it->second.lastUsed > kKeepBakedFrames) {
            _bakedPixels -= it->second.pixels.pixels.size();
            it = _baked.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = _textures.begin(); it != _textures.end();) {
        // Gone images cannot come back under the same id, so their textures go at once.
        if (it->second.image.expired() || _frame - it->second.lastUsed > kKeepTextureFrames) {
            // Entries from the software path hold converted pixels and no texture; those pixels go
            // with the entry.
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace Engine
