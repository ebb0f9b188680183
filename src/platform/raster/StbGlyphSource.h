// Glyphs and measurements from our font files through stb_truetype: the one font engine every platform
// can build (the browser has no FreeType), so the desktop, headless runs and the page set text alike.
// Reads TrueType and OpenType (CFF) fonts and collections (.ttc).
#pragma once

#include "platform/raster/GlyphSource.h"

#include <filesystem>
#include <map>
#include <memory>
#include <tuple>

namespace Engine {

class StbGlyphSource final : public IGlyphSource {
public:
    // `regular` names the regular weight; the bold one is looked for beside it ("…-Regular.ttc" and
    // "…-Bold.ttc"), else bold is made by thickening the regular glyphs.
    explicit StbGlyphSource(std::filesystem::path regular);
    ~StbGlyphSource() override;
    StbGlyphSource(const StbGlyphSource&) = delete;
    StbGlyphSource& operator=(const StbGlyphSource&) = delete;

    bool Ready() const override { return _ready; }
    const std::string& Error() const override { return _error; }
    int Width(const FontRequest& font, std::string_view text) override;
    GlyphCoverage Render(const FontRequest& font, int outline, std::string_view text) override;
    std::size_t FontCount() const override { return _faces.size(); }
    // Whether the face drawn for `face` has a glyph of its own for `codepoint` (not the missing-glyph box).
    bool Provides(int face, char32_t codepoint);

private:
    struct Face;
    // A face of one file, opened when first asked for; null when the file has no such face.
    Face* FaceFor(int face, bool bold);

    std::filesystem::path _regular;
    std::filesystem::path _bold;
    bool _ready = false;
    std::string _error;
    std::map<std::tuple<int, bool>, std::unique_ptr<Face>> _faces;
};

} // namespace Engine
