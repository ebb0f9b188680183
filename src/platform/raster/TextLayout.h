// The one text layout of every platform: lines are laid out once at reference size from an
// IGlyphSource's widths, so a measurement headless, on the desktop and in the browser gives exactly the
// lines a phone draws. Line breaking keeps words whole, breaks between CJK characters, keeps closing
// marks off a line's start, and cuts with "…" where the style asks.
#pragma once

#include "engine/render/DrawList.h"
#include "engine/render/IRenderer.h"
#include "platform/raster/GlyphSource.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace Engine {

// The CJK collection that covers all four languages: face 0 the default (Latin, Cyrillic, Hangul, Han),
// 1 Korean and 3 Chinese (Taiwan) regional shapes.
inline constexpr const char* kDefaultFontFile = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
inline constexpr const char* kEllipsis = "\xE2\x80\xA6"; // …

int FontFaceFor(ETextLanguage language);
// A style's whole-pixel font size (at least 1).
int PixelSizeOf(float size);

class TextLayout {
public:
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

    explicit TextLayout(IGlyphSource& glyphs) : _glyphs(glyphs) {}

    bool Ready() const { return _glyphs.Ready(); }
    // `plain` (no markup) in `style` within `box` (reference pixels; a zero side is unbounded).
    const Layout& LayOut(const std::string& plain, const TextStyle& style, Vec2 box);
    // As IRenderer::MeasureText.
    TextMetrics Measure(std::string_view text, const TextStyle& style, Vec2 box);
    // Whole pixels of `text` on one line, remembered for a while.
    int RunWidth(const FontRequest& font, const std::string& text);
    // Drops layouts and widths unused for a while; called once a frame.
    void EndFrame();

private:
    // face, bold, size, wrap width (0 none), max lines (0 none), ellipsis, text
    using LayoutKey = std::tuple<int, bool, int, int, int, bool, std::string>;
    // face, bold, pixel size, text
    using WidthKey = std::tuple<int, bool, int, std::string>;
    struct MeasuredWidth {
        int width = 0;
        std::uint64_t lastUsed = 0;
    };

    void Wrap(std::string_view text, std::size_t start, std::size_t end, int limit, const FontRequest& font,
              Layout& layout);
    void Cut(std::string_view text, int limit, int maxLines, const FontRequest& font, Layout& layout);

    IGlyphSource& _glyphs;
    std::map<LayoutKey, Layout> _layouts;
    std::map<WidthKey, MeasuredWidth> _widths;
    std::uint64_t _frame = 0;
};

} // namespace Engine
