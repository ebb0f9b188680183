// The software renderer's frame: the output's scale, skipping a frame like the last, and each draw
// command through the rasterizer (quads baked or drawn filtered, rectangles, text, clips).
#include "platform/raster/SoftwareRenderer.h"

#include "engine/render/Screen.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

// The pixels a plain rectangle fills: its corner and size cut to whole pixels, at least one, as the
// SDL renderer's own rectangle fill does (screens and their golden images were made with it).
PixelRect FillPixels(const Rect& r) {
    // The clamp comes before the cast because converting a float outside int's range is undefined;
    // the limit also leaves room to add a corner and a size without overflow.
    const auto whole = [](float v) { return static_cast<int>(std::clamp(v, -1.0e7f, 1.0e7f)); };
    const int x = whole(r.x);
    const int y = whole(r.y);
    // The size is cut on its own, not taken from the far edge: x 10.75 with width 5.5 fills
    // columns 10 to 14, and a width of 0.25 still fills one.
    return {x, y, x + std::max(whole(r.width), 1), y + std::max(whole(r.height), 1)};
}

} // namespace

// _glyphs is declared before _text in the class, so it is already built when _text is constructed
// from it.
SoftwareRenderer::SoftwareRenderer(std::filesystem::path fontFile)
    : _glyphs(std::move(fontFile)), _text(_glyphs) {}

SoftwareRenderer::~SoftwareRenderer() = default;

// Only a real change of target forces a full redraw; setting the same buffer and sizes before each
// frame keeps the skipping of repeated frames working.
void SoftwareRenderer::SetTarget(std::uint32_t* pixels, int width, int height, int pitchPixels) {
    if (pixels != _pixels || width != _outputWidth || height != _outputHeight || pitchPixels != _pitch)
        _hasLast = false;
    _pixels = pixels;
    _outputWidth = width;
    _outputHeight = height;
    _pitch = pitchPixels;
}

// Takes the smaller of the two ratios so the whole screen fits, and splits the rest evenly. A 1080
// x 1920 screen in a 1000 x 960 output gets scale 0.5 and offset (230, 0). Without an output size
// the earlier values stay, so text can still be measured and drawn at a usable scale.
void SoftwareRenderer::UpdateScale() {
    if (_outputWidth <= 0 || _outputHeight <= 0) return;
    const Vec2 screen = Screen::Size();
    const auto width = static_cast<float>(_outputWidth);
    const auto height = static_cast<float>(_outputHeight);
    _scale = std::min(width / screen.x, height / screen.y);
    _offset = {(width - screen.x * _scale) * 0.5f, (height - screen.y * _scale) * 0.5f};
}

TextMetrics SoftwareRenderer::MeasureText(std::string_view text, const TextStyle& style, Vec2 box) {
    return _text.Measure(text, style, box);
}

// Compares and, when the answer is no, also stores the list as the new last one, so it must run
// once per Submit. The image versions are kept apart from the list because an image can change
// while the list still points to the same object.
bool SoftwareRenderer::SameAsLast(const DrawList& list, float oldScale, Vec2 oldOffset) {
    std::vector<std::uint32_t> versions;
    for (const DrawCommand& command : list.Commands()) {
        if (const auto* quad = std::get_if<DrawQuad>(&command); quad && quad->image)
            versions.push_back(quad->image->Version());
    }
    if (_hasLast && _scale == oldScale && _offset == oldOffset && versions == _lastVersions &&
        list.SameDrawing(_last))
        return true;
    _last = list;
    _lastVersions = std::move(versions);
    _hasLast = true;
    return false;
}

// Runs one frame: scale, comparison with the last list, drawing, then upkeep of the caches. A
// skipped frame returns before the upkeep, so _frame stands still and nothing in the caches ages
// while the screen is static.
void SoftwareRenderer::Submit(const DrawList& list) {
    // A frame the same as the last one (a static screen) is not drawn again: the target keeps its
    // pixels, and drawing them anew is nearly all of such a frame's cost.
    const float oldScale = _scale;
    // Both old values are read before UpdateScale overwrites them; afterwards a change of scale
    // could not be noticed.
    const Vec2 oldOffset = _offset;
    UpdateScale();
    _skipped = SameAsLast(list, oldScale, oldOffset);
    if (_skipped) return;
    ++_frame;
    _drawCalls = 0;
    _clipped = false;
    if (_pixels && _outputWidth > 0 && _outputHeight > 0) {
        Rasterizer raster(_pixels, _outputWidth, _outputHeight, _pitch);
        DrawCommands(list, raster);
    }
    _text.EndFrame();
    _sizesBefore = std::move(_sizesNow);
    // A moved-from map has no guaranteed content, so it is emptied before the next frame records
    // its sizes.
    _sizesNow.clear();
    DropUnused();
}

// Commands are drawn in list order, later ones over earlier ones, and a clip holds until the next
// SetClip. PrepareNew runs first so that new pictures are ready when their quads come up.
void SoftwareRenderer::DrawCommands(const DrawList& list, Rasterizer& raster) {
    PrepareNew(list);
    // Bars only where the output's aspect differs from the canvas.
    if (_offset.x > 0.0f || _offset.y > 0.0f) raster.Fill(raster.Bounds(), Color::Black());
    const Color bg = list.Background();
    const PixelRect canvas{PixelEdge(_offset.x), PixelEdge(_offset.y),
                           PixelEdge(_offset.x + Screen::Width() * _scale),
                           PixelEdge(_offset.y + Screen::Height() * _scale)};
    // The background's alpha is replaced by 255, so nothing of the previous frame shows through.
    raster.Fill(canvas, Color{bg.r, bg.g, bg.b, 255});
    for (const DrawCommand& command : list.Commands()) {
        if (const auto* quad = std::get_if<DrawQuad>(&command)) {
            DrawQuadCommand(*quad, raster);
        } else if (const auto* rect = std::get_if<DrawRect>(&command)) {
            DrawRectCommand(*rect, raster);
        } else if (const auto* text = std::get_if<DrawText>(&command)) {
            _text.Draw(*text, _scale, _offset, _clipped ? &_clip : nullptr, raster);
            ++_drawCalls;
        } else if (const auto* clip = std::get_if<SetClip>(&command)) {
            ApplyClip(*clip, raster);
        }
    }
    raster.ClearClip();
}

// Keeps the clip in two forms: _clip with its fractions for the text painter, and whole pixels in
// the rasterizer for everything else.
void SoftwareRenderer::ApplyClip(const SetClip& clip, Rasterizer& raster) {
    _clipped = clip.enabled;
    if (!clip.enabled) {
        raster.ClearClip();
        return;
    }
    _clip = {clip.rect.x * _scale + _offset.x, clip.rect.y * _scale + _offset.y, clip.rect.width * _scale,
             clip.rect.height * _scale};
    raster.SetClip(ClipRect(clip));
}

PixelRect SoftwareRenderer::ClipRect(const SetClip& clip) const {
    const Rect r{clip.rect.x * _scale + _offset.x, clip.rect.y * _scale + _offset.y, clip.rect.width * _scale,
                 clip.rect.height * _scale};
    // Rounded outwards so that partly covered pixels stay visible: x 10.25 with width 5.5 gives
    // columns 10 up to, but not including, 16.
    const PixelRect rect{static_cast<int>(std::floor(r.x)), static_cast<int>(std::floor(r.y)),
                         static_cast<int>(std::ceil(r.x + r.width)),
                         static_cast<int>(std::ceil(r.y + r.height))};
    return rect.Empty() ? PixelRect{} : rect;
}

// Returns the cached premultiplied copy, converting again when the image's version has moved on.
// The pointer leads into a map entry: adding other images leaves it valid, while removing this one
// ends it.
const PixelImage* SoftwareRenderer::PixelsFor(const ImagePtr& image) {
    if (!image || image->Width() <= 0) return nullptr;
    Converted& cached = _converted[image->Id()];
    cached.lastUsed = _frame;
    // The width test tells a new, still empty entry from a filled one; a version of 0 alone would
    // match the default.
    if (cached.pixels.width > 0 && cached.version == image->Version()) return &cached.pixels;
    cached.image = image;
    cached.pixels = PixelImage::FromStraight(image->Pixels().data(), image->Width(), image->Height(),
                                             image->Width() * 4, PixelImage::EOrder::Rgba);
    cached.version = image->Version();
    return &cached.pixels;
}

// Picks the cheapest way that fits: a plain fill, a baked copy, an upright stretch, or the general
// filtered quad. Corners run top left, top right, bottom right, bottom left.
void SoftwareRenderer::DrawQuadCommand(const DrawQuad& quad, Rasterizer& raster) {
    std::array<Vec2, 4> p;
    for (std::size_t i = 0; i < 4; ++i)
        p[i] = quad.corners[i] * _scale + _offset;
    const PixelImage* image = quad.image ? PixelsFor(quad.image) : nullptr;
    // A quad that names an image without usable pixels is dropped, not drawn as a plain coloured
    // one.
    if (quad.image && !image) return;
    const bool oneColor = quad.colors[0] == quad.colors[1] && quad.colors[0] == quad.colors[2] &&
                          quad.colors[0] == quad.colors[3];
    if (oneColor && quad.colors[0].a == 0) return;
    ++_drawCalls;
    const Rect whole{0, 0, static_cast<float>(image ? image->width : 1),
                     static_cast<float>(image ? image->height : 1)};
    const Rect src = quad.source.Empty() ? whole : quad.source;
    // Exact float comparison works here because equal corner coordinates go through the same scale
    // and offset. A left-right mirror still counts as upright; an upside-down quad does not.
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
        // False means the picture was not baked this time, so it is stretched directly below.
        if ((image || !oneColor) && DrawBaked(quad, p, flipped, image, raster)) return;
        // On whole pixels, as a baked copy would be: the same picture drawn either way looks the same.
        const int x0 = PixelEdge(std::min(p[0].x, p[1].x));
        const int y0 = PixelEdge(p[0].y);
        const Rect dest{static_cast<float>(x0), static_cast<float>(y0),
                        static_cast<float>(PixelEdge(std::max(p[0].x, p[1].x)) - x0),
                        static_cast<float>(PixelEdge(p[3].y) - y0)};
        // The source is cut to whole pixels and kept at least one pixel wide and high, so a sliver
        // still has something to sample.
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
    // Custom source points need not lie within quad.source, so the whole picture is passed as the
    // source area for them.
    raster.DrawQuad(image, sourcePoints, quad.customSource ? whole : src, p, quad.colors, quad.blend);
}

void SoftwareRenderer::DrawRectCommand(const DrawRect& command, Rasterizer& raster) {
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
    // Half the width and height cap the border, so opposite strips cannot cross: thickness 10 on a
    // 40 x 6 pixel box becomes 3.
    const float t = std::min({command.thickness * _scale, r.width * 0.5f, r.height * 0.5f});
    const float right = r.x + r.width, bottom = r.y + r.height;
    raster.Fill(pixels(r.x, r.y, right, r.y + t), c);
    raster.Fill(pixels(r.x, bottom - t, right, bottom), c);
    // The side strips run between the top and bottom ones, which already hold the corners; a
    // translucent colour would otherwise be blended there twice.
    raster.Fill(pixels(r.x, r.y + t, r.x + t, bottom - t), c);
    raster.Fill(pixels(right - t, r.y + t, right, bottom - t), c);
}
} // namespace Engine
