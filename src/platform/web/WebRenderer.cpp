#include "platform/web/WebRenderer.h"

#include "engine/render/Screen.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

// Pictures not drawn for this many frames give their premultiplied copy back.
constexpr std::uint64_t kUnusedFrames = 600;

PixelRect FillPixels(const Rect& r) {
    const auto whole = [](float v) { return static_cast<int>(std::clamp(v, -1.0e7f, 1.0e7f)); };
    const int x = whole(r.x);
    const int y = whole(r.y);
    return {x, y, x + std::max(whole(r.width), 1), y + std::max(whole(r.height), 1)};
}

} // namespace

void WebRenderer::Resize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    _width = width;
    _height = height;
    _frame.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFF000000u);
    Screen::FitTo(static_cast<float>(width), static_cast<float>(height));
    const Vec2 screen = Screen::Size();
    _scale = std::min(static_cast<float>(width) / screen.x, static_cast<float>(height) / screen.y);
    _offset = {(static_cast<float>(width) - screen.x * _scale) * 0.5f,
               (static_cast<float>(height) - screen.y * _scale) * 0.5f};
}

TextMetrics WebRenderer::MeasureText(std::string_view, const TextStyle&, Vec2) {
    return {};
}

const PixelImage* WebRenderer::PixelsFor(const ImagePtr& image) {
    if (!image || image->Width() <= 0) return nullptr;
    Cached& cached = _pictures[image->Id()];
    cached.lastUsed = _frameCount;
    if (cached.pixels.width > 0 && cached.version == image->Version()) return &cached.pixels;
    cached.pixels = PixelImage::FromStraight(image->Pixels().data(), image->Width(), image->Height(),
                                             image->Width() * 4, PixelImage::EOrder::Rgba);
    cached.version = image->Version();
    return &cached.pixels;
}

void WebRenderer::Submit(const DrawList& list) {
    if (_frame.empty()) return;
    ++_frameCount;
    Rasterizer raster(_frame.data(), _width, _height, _width);
    if (_offset.x > 0.0f || _offset.y > 0.0f) raster.Fill(raster.Bounds(), Color::Black());
    const Color bg = list.Background();
    raster.Fill({PixelEdge(_offset.x), PixelEdge(_offset.y), PixelEdge(_offset.x + Screen::Width() * _scale),
                 PixelEdge(_offset.y + Screen::Height() * _scale)},
                Color{bg.r, bg.g, bg.b, 255});
    for (const DrawCommand& command : list.Commands()) {
        if (const auto* quad = std::get_if<DrawQuad>(&command)) {
            Quad(*quad, raster);
        } else if (const auto* rect = std::get_if<DrawRect>(&command)) {
            Rectangle(*rect, raster);
        } else if (const auto* clip = std::get_if<SetClip>(&command)) {
            if (!clip->enabled) {
                raster.ClearClip();
                continue;
            }
            const Rect r{clip->rect.x * _scale + _offset.x, clip->rect.y * _scale + _offset.y,
                         clip->rect.width * _scale, clip->rect.height * _scale};
            const PixelRect pixels{static_cast<int>(std::floor(r.x)), static_cast<int>(std::floor(r.y)),
                                   static_cast<int>(std::ceil(r.x + r.width)),
                                   static_cast<int>(std::ceil(r.y + r.height))};
            raster.SetClip(pixels.Empty() ? PixelRect{} : pixels);
        }
    }
    raster.ClearClip();
    if (_frameCount % 60 == 0) DropUnused();
}

void WebRenderer::Quad(const DrawQuad& quad, Rasterizer& raster) {
    std::array<Vec2, 4> p;
    for (std::size_t i = 0; i < 4; ++i)
        p[i] = quad.corners[i] * _scale + _offset;
    const PixelImage* image = quad.image ? PixelsFor(quad.image) : nullptr;
    if (quad.image && !image) return;
    const bool oneColor = quad.colors[0] == quad.colors[1] && quad.colors[0] == quad.colors[2] &&
                          quad.colors[0] == quad.colors[3];
    if (oneColor && quad.colors[0].a == 0) return;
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
        const int x0 = PixelEdge(std::min(p[0].x, p[1].x));
        const int y0 = PixelEdge(p[0].y);
        const Rect dest{static_cast<float>(x0), static_cast<float>(y0),
                        static_cast<float>(PixelEdge(std::max(p[0].x, p[1].x)) - x0),
                        static_cast<float>(PixelEdge(p[3].y) - y0)};
        const Rect pixelSource{static_cast<float>(static_cast<int>(src.x)),
                               static_cast<float>(static_cast<int>(src.y)),
                               static_cast<float>(std::max(1, static_cast<int>(src.width))),
                               static_cast<float>(std::max(1, static_cast<int>(src.height)))};
        raster.DrawUpright(image, pixelSource, dest, quad.colors, quad.blend, p[1].x < p[0].x);
        return;
    }
    std::array<Vec2, 4> sourcePoints{Vec2{src.x, src.y}, Vec2{src.x + src.width, src.y},
                                     Vec2{src.x + src.width, src.y + src.height},
                                     Vec2{src.x, src.y + src.height}};
    if (quad.customSource) sourcePoints = quad.sourcePoints;
    raster.DrawQuad(image, sourcePoints, quad.customSource ? whole : src, p, quad.colors, quad.blend);
}

void WebRenderer::Rectangle(const DrawRect& command, Rasterizer& raster) {
    const Color c = command.color;
    if (c.a == 0) return;
    const Rect r{command.rect.x * _scale + _offset.x, command.rect.y * _scale + _offset.y,
                 command.rect.width * _scale, command.rect.height * _scale};
    const auto pixels = [](float x0, float y0, float x1, float y1) {
        return FillPixels({x0, y0, x1 - x0, y1 - y0});
    };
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

void WebRenderer::DropUnused() {
    std::erase_if(_pictures,
                  [&](const auto& entry) { return _frameCount - entry.second.lastUsed > kUnusedFrames; });
}

} // namespace Engine
