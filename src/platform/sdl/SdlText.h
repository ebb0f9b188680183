// Text for the SDL renderer: Noto Sans CJK through SDL_ttf, one face per regional glyph set, line
// breaking shared by measuring and drawing so that what was measured is what is drawn.
#pragma once

#include "engine/render/DrawList.h"
#include "engine/render/IRenderer.h"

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
    SdlText(SDL_Renderer* renderer, std::filesystem::path fontFile);
    ~SdlText();
    SdlText(const SdlText&) = delete;
    SdlText& operator=(const SdlText&) = delete;

    // False when the font cannot be opened (text is then measured by the estimate and not drawn).
    bool Ready() const { return _ready; }
    const std::string& Error() const { return _error; }

    // In reference pixels; `scale` is device pixels per reference pixel.
    TextMetrics Measure(std::string_view text, const TextStyle& style, float wrapWidth, float scale);
    // Draws `text` laid out in `box` (device pixels), clipped to the box and to `outerClip`, if any.
    void Draw(const DrawText& command, float scale, Vec2 offset, const Rect* outerClip);

    // Drops textures and layouts unused for a while; called once a frame.
    void EndFrame();

private:
    struct Line {
        std::string text;
        int width = 0;
    };
    struct Layout {
        std::vector<Line> lines;
        int widest = 0;
        std::uint64_t lastUsed = 0;
    };
    struct Glyphs {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        std::uint64_t lastUsed = 0;
    };
    using Key = std::tuple<int, int, std::uint32_t, std::string>;   // face, pixel size, colour, text
    using LayoutKey = std::tuple<int, int, bool, int, std::string>; // face, size, wrap, wrap width, text

    TTF_Font* Font(int face, int pixelSize);
    const Layout& LayOut(std::string_view text, int face, int pixelSize, bool wrap, int wrapWidth);
    Glyphs* Render(int face, int pixelSize, Color color, const std::string& line);
    int Width(TTF_Font* font, std::string_view text);

    SDL_Renderer* _renderer;
    std::filesystem::path _fontFile;
    bool _ready = false;
    std::string _error;
    std::map<std::pair<int, int>, TTF_Font*> _fonts;
    std::map<LayoutKey, Layout> _layouts;
    std::map<Key, Glyphs> _glyphs;
    std::uint64_t _frame = 0;
};

} // namespace Engine
