// Placing a text command's glyph runs: the size a changing text is drawn from, the clip, colour runs,
// alignment and the shadow, outline and fill passes; and the glyph images, kept while they are drawn.
#include "platform/raster/TextPainter.h"

#include <algorithm>

namespace Engine {

namespace {

// Unused glyph images are dropped after this many frames.
constexpr std::uint64_t kKeepFrames = 120;

Color Tinted(Color base, std::uint8_t alpha) {
    return {base.r, base.g, base.b, static_cast<std::uint8_t>(base.a * alpha / 255)};
}

} // namespace

TextPainter::Sizing TextPainter::SizeFor(int face, const std::string& plain, const TextStyle& style) {
    // A text whose size changes from frame to frame (a popup scaling in) keeps the glyphs of the size it
    // had before it began to change and scales them; only when it grows well past that size are glyphs
    // made at the next size on a half-octave ladder. Otherwise every frame would make glyphs at a size
    // never seen again.
    SizeSeen& seen = _sizesSeen[{face, style.bold, plain}];
    Sizing sizing{style};
    sizing.moving = seen.frame + 1 >= _frame && seen.size != style.size && seen.size > 0.0f;
    if (!sizing.moving) {
        seen.anchor = 0.0f;
    } else if (seen.anchor <= 0.0f) {
        seen.anchor = seen.size;
    }
    seen.size = style.size;
    seen.frame = _frame;
    if (sizing.moving && style.size > 8.0f) {
        if (style.size > seen.anchor * 1.25f || style.size < seen.anchor * 0.4f)
            seen.anchor = std::exp2(std::ceil(std::log2(style.size) * 2.0f) / 2.0f);
        sizing.fixed.size = seen.anchor;
        sizing.stretch = style.size / sizing.fixed.size;
        sizing.fixed.outlineWidth = style.outlineWidth / sizing.stretch;
    }
    return sizing;
}

std::vector<TextPainter::Run> TextPainter::RunsOf(const TextLayout::Line& line, const RichText& rich,
                                                  const TextStyle& style, const FontRequest& font,
                                                  float unit) {
    // The colour at `byte`, and where the run of that colour ends.
    const auto colorAt = [&](std::size_t byte, std::size_t& runEnd) {
        runEnd = line.end;
        for (const ColorSpan& span : rich.spans) {
            if (byte >= span.begin && byte < span.end) {
                runEnd = std::min(runEnd, span.end);
                return Tinted(span.color, style.color.a);
            }
            if (span.begin > byte) {
                runEnd = std::min(runEnd, span.begin);
                break;
            }
        }
        return style.color;
    };
    std::vector<Run> runs;
    Color last = style.color;
    for (std::size_t at = line.begin; at < line.end;) {
        std::size_t runEnd = line.end;
        last = colorAt(at, runEnd);
        Run run{rich.plain.substr(at, runEnd - at), last};
        run.width = static_cast<float>(_layout.RunWidth(font, run.text)) * unit;
        runs.push_back(std::move(run));
        at = runEnd;
    }
    if (line.ellipsis)
        runs.push_back({kEllipsis, last, static_cast<float>(_layout.RunWidth(font, kEllipsis)) * unit});
    return runs;
}

TextGlyphs* TextPainter::Glyphs(const FontRequest& font, int outline, Color color, const std::string& text) {
    const std::uint32_t rgb =
        (static_cast<std::uint32_t>(color.r) << 16) | (static_cast<std::uint32_t>(color.g) << 8) | color.b;
    GlyphKey key{font.face, font.bold, font.pixelSize, outline, rgb, text};
    if (auto found = _images.find(key); found != _images.end()) {
        found->second.lastUsed = _frame;
        return &found->second;
    }
    // Glyphs in their colour, opaque: a text at full alpha is an unmodulated blit, and a fade only
    // modulates the alpha of the same image.
    TextGlyphs glyphs;
    glyphs.coverage = _glyphs.Render(font, outline, text);
    if (glyphs.coverage.width <= 0) return nullptr;
    glyphs.color = Color{color.r, color.g, color.b, 255};
    std::vector<std::uint8_t> rgba(glyphs.coverage.alpha.size() * 4u);
    for (std::size_t i = 0; i < glyphs.coverage.alpha.size(); ++i) {
        rgba[i * 4] = color.r;
        rgba[i * 4 + 1] = color.g;
        rgba[i * 4 + 2] = color.b;
        rgba[i * 4 + 3] = glyphs.coverage.alpha[i];
    }
    glyphs.pixels = PixelImage::FromStraight(rgba.data(), glyphs.coverage.width, glyphs.coverage.height,
                                             glyphs.coverage.width * 4, PixelImage::EOrder::Rgba);
    glyphs.lastUsed = _frame;
    return &_images.emplace(std::move(key), std::move(glyphs)).first->second;
}

bool TextPainter::Place(const DrawText& command, float scale, Vec2 offset, const Rect* outerClip,
                        TextPlacement& out) {
    out.pieces.clear();
    if (!Ready() || command.text.empty() || command.style.color.a == 0) return false;
    const TextStyle& style = command.style;
    RichText rich;
    if (style.richText) {
        rich = ParseRichText(command.text);
    } else {
        rich.plain = command.text;
    }
    const int face = FontFaceFor(style.language);
    const Sizing sizing = SizeFor(face, rich.plain, style);
    const TextLayout::Layout& layout = _layout.LayOut(
        rich.plain, sizing.fixed, {command.box.width / sizing.stretch, command.box.height / sizing.stretch});
    const FontRequest font{face, style.bold, PixelSizeOf(sizing.fixed.size * scale)};
    // Output pixels per font pixel: exactly 1 for a text at rest, so its glyphs are copied unscaled.
    const float unit = sizing.moving ? style.size * scale / static_cast<float>(font.pixelSize) : 1.0f;
    const Rect box{command.box.x * scale + offset.x, command.box.y * scale + offset.y,
                   command.box.width * scale, command.box.height * scale};

    // Glyphs at the output size may run a pixel or two past the reference width: clip with some room.
    const float room = style.size * scale * 0.25f + style.outlineWidth * scale;
    Rect clip{box.x - room, box.y - room * 0.5f, box.width + room * 2.0f, box.height + room};
    if (outerClip) clip = clip.Intersect(*outerClip);
    if (clip.Empty()) return false;
    out.clip = {static_cast<int>(std::floor(clip.x)), static_cast<int>(std::floor(clip.y)),
                static_cast<int>(std::ceil(clip.x + clip.width)),
                static_cast<int>(std::ceil(clip.y + clip.height))};

    const float lineHeight = style.LineHeight() * scale;
    const float total = lineHeight * static_cast<float>(layout.lines.size());
    float y = box.y;
    if (style.vAlign == EVAlign::Middle) y += (box.height - total) * 0.5f;
    if (style.vAlign == EVAlign::Bottom) y += box.height - total;
    const int outline = style.outlineWidth > 0.0f
                            ? std::max(1, static_cast<int>(std::lround(style.outlineWidth * scale / unit)))
                            : 0;
    const bool shadow = style.shadowColor.a > 0;
    for (const TextLayout::Line& line : layout.lines) {
        const std::vector<Run> runs = RunsOf(line, rich, style, font, unit);
        float lineWidth = 0.0f;
        for (const Run& run : runs)
            lineWidth += run.width;
        float x = box.x;
        if (style.hAlign == EHAlign::Center) x += (box.width - lineWidth) * 0.5f;
        if (style.hAlign == EHAlign::Right) x += box.width - lineWidth;
        // Passes in painter's order: shadow, outline, fill.
        for (int pass = 0; pass < 3; ++pass) {
            if ((pass == 0 && !shadow) || (pass == 1 && outline == 0)) continue;
            Vec2 shift;
            if (pass == 0) shift = style.shadowOffset * scale;
            if (pass == 1) shift = {-static_cast<float>(outline) * unit, -static_cast<float>(outline) * unit};
            float runX = x;
            for (const Run& run : runs) {
                Color tint = run.color;
                if (pass == 0) tint = Tinted(style.shadowColor, run.color.a);
                if (pass == 1) tint = Tinted(style.outlineColor, run.color.a);
                if (TextGlyphs* glyphs = Glyphs(font, pass == 1 ? outline : 0, tint, run.text)) {
                    const float glyphHeight =
                        static_cast<float>(glyphs->coverage.height - (pass == 1 ? 2 * outline : 0)) * unit;
                    out.pieces.push_back({glyphs,
                                          {runX + shift.x, y + (lineHeight - glyphHeight) * 0.5f + shift.y,
                                           static_cast<float>(glyphs->coverage.width) * unit,
                                           static_cast<float>(glyphs->coverage.height) * unit},
                                          unit != 1.0f,
                                          tint.a});
                }
                runX += run.width;
            }
        }
        y += lineHeight;
    }
    return true;
}

void TextPainter::Draw(const DrawText& command, float scale, Vec2 offset, const Rect* outerClip,
                       Rasterizer& raster) {
    thread_local TextPlacement placement;
    if (!Place(command, scale, offset, outerClip, placement)) return;
    const PixelRect outer = raster.Clip();
    raster.SetClip(placement.clip);
    for (const PlacedGlyphs& piece : placement.pieces) {
        const Color modulation{255, 255, 255, piece.alpha};
        if (!piece.scaled) {
            // Whole pixels keep glyph edges sharp.
            raster.Blit(piece.glyphs->pixels, piece.X(), piece.Y(), modulation);
            continue;
        }
        // Scaled from the fixed size, at fractional positions so that it grows smoothly.
        const PixelImage& pixels = piece.glyphs->pixels;
        raster.DrawUpright(&pixels,
                           {0, 0, static_cast<float>(pixels.width), static_cast<float>(pixels.height)},
                           piece.dest, {modulation, modulation, modulation, modulation}, EBlend::Alpha);
    }
    raster.SetClip(outer);
}

void TextPainter::EndFrame() {
    ++_frame;
    _layout.EndFrame();
    std::erase_if(_images,
                  [this](const auto& entry) { return _frame - entry.second.lastUsed > kKeepFrames; });
    std::erase_if(_sizesSeen,
                  [this](const auto& entry) { return _frame - entry.second.frame > kKeepFrames; });
}

} // namespace Engine
