#include "platform/sdl/SdlRenderer.h"

#include "engine/platform/IPlatform.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

constexpr std::uint64_t kKeepTextureFrames = 300;
// Baked quads of a size no longer drawn (a tween passing through) go soon.
constexpr std::uint64_t kKeepBakedFrames = 60;
constexpr int kMaxBakedPixels = 2048 * 2048;

SDL_BlendMode BlendOf(EBlend blend) {
    return blend == EBlend::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
}

SDL_Color ToSdl(Color c) {
    return {c.r, c.g, c.b, c.a};
}

} // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, std::filesystem::path fontFile)
    : _renderer(renderer), _text(renderer, std::move(fontFile)) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(_renderer, &info) == 0) _bake = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    UpdateScale();
}

SdlRenderer::~SdlRenderer() {
    for (auto& [id, cached] : _textures)
        SDL_DestroyTexture(cached.texture);
}

void SdlRenderer::UpdateScale() {
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(_renderer, &width, &height);
    if (width <= 0 || height <= 0) return;
    _scale =
        std::min(static_cast<float>(width) / kReferenceSize.x, static_cast<float>(height) / kReferenceSize.y);
    _offset = {(static_cast<float>(width) - kReferenceSize.x * _scale) * 0.5f,
               (static_cast<float>(height) - kReferenceSize.y * _scale) * 0.5f};
}

TextMetrics SdlRenderer::MeasureText(std::string_view text, const TextStyle& style, Vec2 box) {
    return _text.Measure(text, style, box);
}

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
    ++_frame;
    _drawCalls = 0;
    UpdateScale();
    SDL_RenderSetClipRect(_renderer, nullptr);
    _clipped = false;
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
    // Bars only where the window's aspect differs from the canvas.
    if (_offset.x > 0.0f || _offset.y > 0.0f) {
        SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 255);
        SDL_RenderClear(_renderer);
    }
    const Color bg = list.Background();
    SDL_SetRenderDrawColor(_renderer, bg.r, bg.g, bg.b, 255);
    const SDL_FRect canvas{_offset.x, _offset.y, kReferenceSize.x * _scale, kReferenceSize.y * _scale};
    SDL_RenderFillRectF(_renderer, &canvas);

    for (const DrawCommand& command : list.Commands()) {
        if (const auto* quad = std::get_if<DrawQuad>(&command)) {
            DrawQuadCommand(*quad);
        } else if (const auto* rect = std::get_if<DrawRect>(&command)) {
            DrawRectCommand(*rect);
        } else if (const auto* text = std::get_if<DrawText>(&command)) {
            _text.Draw(*text, _scale, _offset, _clipped ? &_clip : nullptr);
            ++_drawCalls;
        } else if (const auto* clip = std::get_if<SetClip>(&command)) {
            ApplyClip(*clip);
        }
    }
    SDL_RenderSetClipRect(_renderer, nullptr);
    _text.EndFrame();
    DropUnused();
}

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
    const bool upright = p[0].y == p[1].y && p[2].y == p[3].y && p[0].x == p[3].x && p[1].x == p[2].x &&
                         p[3].y > p[0].y && p[1].x != p[0].x;
    if (upright && _bake && (texture || !oneColor) && DrawBaked(quad, p, p[1].x < p[0].x)) return;
    if (upright && oneColor) {
        const Color c = quad.colors[0];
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
        u0 = src.x / w;
        v0 = src.y / h;
        u1 = (src.x + src.width) / w;
        v1 = (src.y + src.height) / h;
        SDL_SetTextureBlendMode(texture, BlendOf(quad.blend));
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
    }
    const SDL_FPoint uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    SDL_Vertex vertices[4];
    for (std::size_t i = 0; i < 4; ++i) {
        vertices[i].position = {p[i].x, p[i].y};
        vertices[i].color = ToSdl(quad.colors[i]);
        vertices[i].tex_coord = uv[i];
    }
    static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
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
    const float t = std::min({command.thickness * _scale, r.width * 0.5f, r.height * 0.5f});
    const SDL_FRect edges[4] = {{r.x, r.y, r.width, t},
                                {r.x, r.y + r.height - t, r.width, t},
                                {r.x, r.y + t, t, r.height - 2 * t},
                                {r.x + r.width - t, r.y + t, t, r.height - 2 * t}};
    SDL_RenderFillRectsF(_renderer, edges, 4);
    ++_drawCalls;
}

bool SdlRenderer::DrawBaked(const DrawQuad& quad, const std::array<Vec2, 4>& p, bool flipped) {
    const int x0 = static_cast<int>(std::lround(std::min(p[0].x, p[1].x)));
    const int x1 = static_cast<int>(std::lround(std::max(p[0].x, p[1].x)));
    const int y0 = static_cast<int>(std::lround(p[0].y));
    const int y1 = static_cast<int>(std::lround(p[3].y));
    const int width = x1 - x0;
    const int height = y1 - y0;
    if (width <= 0 || height <= 0) return true; // smaller than a pixel: nothing shows
    if (width * height > kMaxBakedPixels) return false;

    BakeKey key;
    const Image* image = quad.image.get();
    if (image) {
        const Rect src = quad.source.Empty() ? Rect{0, 0, static_cast<float>(image->Width()),
                                                    static_cast<float>(image->Height())}
                                             : quad.source;
        key.image = image->Id();
        key.version = image->Version();
        key.sx = static_cast<int>(src.x);
        key.sy = static_cast<int>(src.y);
        key.sw = std::max(1, static_cast<int>(src.width));
        key.sh = std::max(1, static_cast<int>(src.height));
    }
    key.width = width;
    key.height = height;
    key.flip = flipped;
    // A uniform tint, or a uniform alpha under a gradient, is applied when drawing (colour and alpha
    // modulation), so a fade or a flash reuses one baked texture instead of baking one per frame.
    Color mod = Color::White();
    const bool oneColor = quad.colors[0] == quad.colors[1] && quad.colors[0] == quad.colors[2] &&
                          quad.colors[0] == quad.colors[3];
    const bool oneAlpha = quad.colors[0].a == quad.colors[1].a && quad.colors[0].a == quad.colors[2].a &&
                          quad.colors[0].a == quad.colors[3].a;
    if (oneColor) {
        mod = quad.colors[0];
    } else if (oneAlpha) {
        mod.a = quad.colors[0].a;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        Color c = oneColor ? Color::White() : quad.colors[i];
        if (oneAlpha) c.a = 255;
        key.colors[i] = (static_cast<std::uint32_t>(c.r) << 24) | (static_cast<std::uint32_t>(c.g) << 16) |
                        (static_cast<std::uint32_t>(c.b) << 8) | c.a;
    }

    Baked* baked = nullptr;
    if (auto found = _baked.find(key); found != _baked.end()) {
        baked = &found->second;
    } else {
        // A size that changes from frame to frame (a popup scaling in) is drawn scaled, not baked anew
        // every frame; it is baked once it holds still.
        SizeKey source{key.image, key.version, key.sx, key.sy, key.sw, key.sh, key.colors, key.flip};
        LastSize& last = _lastSizes[source];
        const bool moving =
            last.width > 0 && last.frame + 1 >= _frame && (last.width != width || last.height != height);
        last = {width, height, _frame};
        if (moving) return false;
        baked = Bake(key, image);
    }
    if (!baked) return false;
    baked->lastUsed = _frame;
    SDL_SetTextureBlendMode(baked->texture, baked->opaque && mod.a == 255 && quad.blend == EBlend::Alpha
                                                ? SDL_BLENDMODE_NONE
                                                : BlendOf(quad.blend));
    SDL_SetTextureColorMod(baked->texture, mod.r, mod.g, mod.b);
    SDL_SetTextureAlphaMod(baked->texture, mod.a);
    const SDL_Rect dest{x0, y0, width, height};
    SDL_RenderCopy(_renderer, baked->texture, nullptr, &dest);
    ++_drawCalls;
    return true;
}

SdlRenderer::Baked* SdlRenderer::Bake(const BakeKey& key, const Image* image) {
    if (image &&
        (key.sx < 0 || key.sy < 0 || key.sx + key.sw > image->Width() || key.sy + key.sh > image->Height())) {
        return nullptr;
    }
    SDL_Texture* texture = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                             key.width, key.height);
    if (!texture) return nullptr;

    struct RGBA {
        float r, g, b, a;
    };
    auto unpack = [](std::uint32_t c) {
        return RGBA{static_cast<float>(c >> 24), static_cast<float>((c >> 16) & 0xFF),
                    static_cast<float>((c >> 8) & 0xFF), static_cast<float>(c & 0xFF)};
    };
    auto mix = [](RGBA a, RGBA b, float t) {
        return RGBA{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                    a.a + (b.a - a.a) * t};
    };
    const RGBA corners[4] = {unpack(key.colors[0]), unpack(key.colors[1]), unpack(key.colors[2]),
                             unpack(key.colors[3])};
    const std::uint8_t* src = image ? image->Pixels().data() : nullptr;
    const int stride = image ? image->Width() : 0;
    // One source pixel, premultiplied, so that filtering does not pull in the colour of clear pixels.
    auto texel = [&](int x, int y) {
        x = std::clamp(x, key.sx, key.sx + key.sw - 1);
        y = std::clamp(y, key.sy, key.sy + key.sh - 1);
        const std::uint8_t* px = src + (static_cast<std::size_t>(y) * stride + x) * 4u;
        const float a = px[3] / 255.0f;
        return RGBA{px[0] * a, px[1] * a, px[2] * a, static_cast<float>(px[3])};
    };

    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(key.width) *
                                      static_cast<std::size_t>(key.height));
    bool opaque = true;
    for (int y = 0; y < key.height; ++y) {
        const float fy = (static_cast<float>(y) + 0.5f) / static_cast<float>(key.height);
        const RGBA left = mix(corners[0], corners[3], fy);
        const RGBA right = mix(corners[1], corners[2], fy);
        for (int x = 0; x < key.width; ++x) {
            const float fx = (static_cast<float>(x) + 0.5f) / static_cast<float>(key.width);
            const RGBA tint = mix(left, right, fx);
            RGBA out{255.0f, 255.0f, 255.0f, 255.0f}; // untextured: premultiplied white
            if (src) {
                // Bilinear filtering between the four nearest source pixels.
                const float u = static_cast<float>(key.sx) +
                                (key.flip ? 1.0f - fx : fx) * static_cast<float>(key.sw) - 0.5f;
                const float v = static_cast<float>(key.sy) + fy * static_cast<float>(key.sh) - 0.5f;
                const int iu = static_cast<int>(std::floor(u));
                const int iv = static_cast<int>(std::floor(v));
                const float tu = u - static_cast<float>(iu);
                const float tv = v - static_cast<float>(iv);
                const RGBA top = mix(texel(iu, iv), texel(iu + 1, iv), tu);
                const RGBA bottom = mix(texel(iu, iv + 1), texel(iu + 1, iv + 1), tu);
                out = mix(top, bottom, tv);
            }
            // Premultiplied sample times the tint, then back to straight alpha.
            const float alpha = out.a * tint.a / 255.0f;
            std::uint32_t a8 = static_cast<std::uint32_t>(std::lround(std::clamp(alpha, 0.0f, 255.0f)));
            std::uint32_t r8 = 0, g8 = 0, b8 = 0;
            if (a8 > 0) {
                const float k = tint.a / alpha / 255.0f;
                r8 = static_cast<std::uint32_t>(std::lround(std::clamp(out.r * tint.r * k, 0.0f, 255.0f)));
                g8 = static_cast<std::uint32_t>(std::lround(std::clamp(out.g * tint.g * k, 0.0f, 255.0f)));
                b8 = static_cast<std::uint32_t>(std::lround(std::clamp(out.b * tint.b * k, 0.0f, 255.0f)));
            }
            if (a8 != 255) opaque = false;
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(key.width) +
                   static_cast<std::size_t>(x)] = (a8 << 24) | (r8 << 16) | (g8 << 8) | b8;
        }
    }
    SDL_UpdateTexture(texture, nullptr, pixels.data(), key.width * 4);
    _bakedPixels += static_cast<std::size_t>(key.width) * static_cast<std::size_t>(key.height);
    return &_baked.emplace(key, Baked{texture, opaque, _frame}).first->second;
}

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
    while (_bakedPixels * 4u > _bakedByteCap && !_baked.empty()) {
        auto oldest = std::min_element(_baked.begin(), _baked.end(), [](const auto& a, const auto& b) {
            return a.second.lastUsed < b.second.lastUsed;
        });
        _bakedPixels -=
            static_cast<std::size_t>(oldest->first.width) * static_cast<std::size_t>(oldest->first.height);
        SDL_DestroyTexture(oldest->second.texture);
        _baked.erase(oldest);
    }
    for (auto it = _lastSizes.begin(); it != _lastSizes.end();) {
        if (_frame - it->second.frame > kKeepBakedFrames) {
            it = _lastSizes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = _baked.begin(); it != _baked.end();) {
        if (_frame - it->second.lastUsed > kKeepBakedFrames) {
            _bakedPixels -=
                static_cast<std::size_t>(it->first.width) * static_cast<std::size_t>(it->first.height);
            SDL_DestroyTexture(it->second.texture);
            it = _baked.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = _textures.begin(); it != _textures.end();) {
        // Gone images cannot come back under the same id, so their textures go at once.
        if (it->second.image.expired() || _frame - it->second.lastUsed > kKeepTextureFrames) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace Engine
