// Where text gets its measurements and glyph shapes: one font engine behind a small interface, so every
// platform lays text out from the same numbers (the line breaks, fitting and TextFits results follow).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// One face of the font collection at one size: `face` as FontFaceFor gives it, `pixelSize` pixels to
// the em.
struct FontRequest {
    int face = 0;
    bool bold = false;
    int pixelSize = 16;
};

// A run of text as 8-bit coverage, one line high (the font's ascent to descent), rows without padding.
// An outlined run is the stroke around the glyphs, `outline` pixels wider on every side.
struct GlyphCoverage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> alpha;
};

class IGlyphSource {
public:
    virtual ~IGlyphSource() = default;
    // False when the font cannot be read (texts then measure as empty and are not drawn).
    virtual bool Ready() const = 0;
    virtual const std::string& Error() const = 0;
    // Whole pixels `text` takes on one line.
    virtual int Width(const FontRequest& font, std::string_view text) = 0;
    // Empty (zero width) when there is nothing to draw.
    virtual GlyphCoverage Render(const FontRequest& font, int outline, std::string_view text) = 0;
    // Faces open now (one per face and weight, whatever the sizes drawn).
    virtual std::size_t FontCount() const = 0;
};

} // namespace Engine
