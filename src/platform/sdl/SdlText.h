// Text through SDL_ttf with Noto Sans CJK (regular and bold, one face per regional glyph set). Lines are
// laid out once at reference size, so a measurement headless (no renderer, no display) gives exactly the
// lines a phone draws; drawing then scales the glyphs to the output.
//
// Glyph textures are made in the text's colour and faded at draw time by alpha modulation, so a fading
// text reuses its textures instead of making new ones every frame. In software they are premultiplied
// pixels that the rasterizer blits.
#pragma once

#include "engine/render/DrawList.h"
#include "engine/render/IRenderer.h"
#include "platform/raster/Rasterizer.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace Engine {

// The CJK collection that covers all four languages: face 0 the default (Latin, Cyrillic, Hangul, Han),
// 1 Korean and 3 Chinese (Taiwan) regional shapes.
inline constexpr const char* kDefaultFontFile = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

int FontFaceFor(ETextLanguage language);

class SdlText {
public:
    // `renderer` may be null: the text then only measures (the headless platform). With `software`, glyphs
    // are kept as pixels for a Rasterizer instead of as the renderer's textures.
    SdlText(SDL_Renderer* renderer, std::filesystem::path fontFile, bool software = false);
    ~SdlText();
    SdlText(const SdlText&) = delete;
    SdlText& operator=(const SdlText&) = delete;

    // False when the font cannot be opened (texts then measure as empty and are not drawn).
    bool Ready() const { return _ready; }
    const std::string& Error() const { return _error; }

    // In reference pixels, as IRenderer::MeasureText.
    TextMetrics Measure(std::string_view text, const TextStyle& style, Vec2 box);
    // Draws `command` (reference pixels) at `scale` output pixels per reference pixel plus `offset`,
    // clipped to its box and to `outerClip` (output pixels), if any; into `raster` in software.
    void Draw(const DrawText& command, float scale, Vec2 offset, const Rect* outerClip,
              Rasterizer* raster = nullptr);

    // Drops textures and layouts unused for a while; called once a frame.
    void EndFrame();
    // Glyph textures alive now (for the benchmark and the memory check).
    std::size_t TextureCount() const { return _glyphs.size(); }
    // Fonts open now (one per face and weight, whatever the sizes drawn).
    std::size_t FontCount() const { return _fonts.size(); }

private:
    // Bytes [begin, end) of the plain text, then "…" when the line was cut.
    struct Line {
        std::size_t begin = 0;
        std::size_t end = 0;
        bool ellipsis = false;
        int width = 0;
    };
    struct Layout {
        std::vector<Line> lines;
        int widest = 0;
        bool truncated = false;
        std::uint64_t lastUsed = 0;
    };
    struct Glyphs {
        SDL_Texture* texture = nullptr;
        PixelImage pixels;
        int width = 0;
        int height = 0;
        std::uint64_t lastUsed = 0;
    };
    // face, bold
    using FontKey = std::tuple<int, bool>;
    // face, bold, pixel size, outline pixels, colour (0xRRGGBB; never the alpha), text
    using GlyphKey = std::tuple<int, bool, int, int, std::uint32_t, std::string>;
    // face, bold, size, wrap width (0 none), max lines (0 none), ellipsis, text
    using LayoutKey = std::tuple<int, bool, int, int, int, bool, std::string>;

    TTF_Font* Font(int face, bool bold, int pixelSize, int outline = 0);
    const Layout& LayOut(const std::string& plain, const TextStyle& style, Vec2 box);
    Glyphs* Render(int face, bool bold, int pixelSize, int outline, Color color, const std::string& text);
    static int Width(TTF_Font* font, std::string_view text);
    int RunWidth(int face, bool bold, int pixelSize, const std::string& text);

    SDL_Renderer* _renderer;
    bool _software = false;
    std::filesystem::path _fontFile;
    std::filesystem::path _boldFile;
    bool _ready = false;
    std::string _error;
    struct OpenFont {
        TTF_Font* font = nullptr;
        std::uint64_t lastUsed = 0;
        int size = 0;    // pixel size it is set to now
        int outline = 0; // outline pixels it is set to now
    };
    std::map<FontKey, OpenFont> _fonts;
    // The size each text was last drawn at, to tell a text changing size from one at rest.
    struct SizeSeen {
        float size = 0.0f;
        std::uint64_t frame = 0;
        float anchor = 0.0f; // while it changes size: the size its glyphs are made at and scaled from
    };
    std::map<std::tuple<int, bool, std::string>, SizeSeen> _sizesSeen;
    std::map<LayoutKey, Layout> _layouts;
    // face, bold, pixel size, text: its width in pixels
    using WidthKey = std::tuple<int, bool, int, std::string>;
    struct MeasuredWidth {
        int width = 0;
        std::uint64_t lastUsed = 0;
    };
    std::map<WidthKey, MeasuredWidth> _widths;
    std::map<GlyphKey, Glyphs> _glyphs;
    std::uint64_t _frame = 0;
};

} // namespace Engine
