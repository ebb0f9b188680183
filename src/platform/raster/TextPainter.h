// Where a text command's glyphs land: the text layout's lines placed in the box and aligned, in colour
// runs, with shadow, outline and fill passes, and the glyph images those need. Software platforms draw
// the pieces with the rasterizer (Draw); a GPU platform makes textures of the same pieces (Place).
//
// Glyph images are made in the text's colour and faded at draw time by alpha modulation, so a fading
// text reuses its images instead of making new ones every frame.
#pragma once

#include "engine/render/DrawList.h"
#include "engine/render/RichText.h"
#include "platform/raster/Rasterizer.h"
#include "platform/raster/TextLayout.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace Engine {

// One run of one colour as an image: the source's coverage in the colour, premultiplied for the
// rasterizer. `texture` is a GPU platform's own copy, made when it first draws the run.
struct TextGlyphs {
    GlyphCoverage coverage;
    Color color; // opaque
    PixelImage pixels;
    std::shared_ptr<void> texture;
    std::uint64_t lastUsed = 0;
};

// A glyph image placed in output pixels (fractional), drawn under `alpha`. `scaled`: drawn stretched
// from another size, at fractional positions; otherwise a 1:1 copy at whole pixels.
struct PlacedGlyphs {
    TextGlyphs* glyphs = nullptr;
    Rect dest;
    bool scaled = false;
    std::uint8_t alpha = 255;
    int X() const { return static_cast<int>(std::lround(dest.x)); }
    int Y() const { return static_cast<int>(std::lround(dest.y)); }
    int W() const { return static_cast<int>(std::lround(dest.width)); }
    int H() const { return static_cast<int>(std::lround(dest.height)); }
};

struct TextPlacement {
    PixelRect clip; // output pixels the pieces are clipped to
    std::vector<PlacedGlyphs> pieces;
};

class TextPainter {
public:
    explicit TextPainter(IGlyphSource& glyphs) : _glyphs(glyphs), _layout(glyphs) {}

    bool Ready() const { return _glyphs.Ready(); }
    TextLayout& Layout() { return _layout; }
    TextMetrics Measure(std::string_view text, const TextStyle& style, Vec2 box) {
        return _layout.Measure(text, style, box);
    }
    // `command` (reference pixels) at `scale` output pixels per reference pixel plus `offset`, clipped to
    // its box and to `outerClip` (output pixels), if any. False when nothing shows.
    bool Place(const DrawText& command, float scale, Vec2 offset, const Rect* outerClip, TextPlacement& out);
    // Places and draws `command` into `raster`, whose clip it leaves as it found it.
    void Draw(const DrawText& command, float scale, Vec2 offset, const Rect* outerClip, Rasterizer& raster);

    // Drops glyph images and layouts unused for a while; called once a frame.
    void EndFrame();
    // Glyph images alive now (for the benchmark and the memory check): on a GPU, its textures.
    std::size_t TextureCount() const { return _images.size(); }
    std::size_t FontCount() const { return _glyphs.FontCount(); }

private:
    // The size a text's glyphs are made at this frame, and what stretches them to the size asked for.
    struct Sizing {
        TextStyle fixed;
        float stretch = 1.0f; // output size over the fixed size's
        bool moving = false;
    };
    // One line's piece of one colour, with its output width.
    struct Run {
        std::string text;
        Color color;
        float width = 0.0f;
    };
    // face, bold, pixel size, outline pixels, colour (0xRRGGBB; never the alpha), text
    using GlyphKey = std::tuple<int, bool, int, int, std::uint32_t, std::string>;

    Sizing SizeFor(int face, const std::string& plain, const TextStyle& style);
    std::vector<Run> RunsOf(const TextLayout::Line& line, const RichText& rich, const TextStyle& style,
                            const FontRequest& font, float unit);
    TextGlyphs* Glyphs(const FontRequest& font, int outline, Color color, const std::string& text);

    IGlyphSource& _glyphs;
    TextLayout _layout;
    // The size each text was last drawn at, to tell a text changing size from one at rest.
    struct SizeSeen {
        float size = 0.0f;
        std::uint64_t frame = 0;
        float anchor = 0.0f; // while it changes size: the size its glyphs are made at and scaled from
    };
    std::map<std::tuple<int, bool, std::string>, SizeSeen> _sizesSeen;
    std::map<GlyphKey, TextGlyphs> _images;
    std::uint64_t _frame = 0;
};

} // namespace Engine
