// SDL_ttf text: line breaking (words, CJK characters, closing punctuation kept off a line's start),
// cutting with an ellipsis, colour spans, and drawing with shadow and outline passes.
#include "platform/sdl/SdlText.h"

#include "engine/render/RichText.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

// Unused layouts and line textures are dropped after this many frames.
constexpr std::uint64_t kKeepFrames = 120;
constexpr const char* kEllipsis = "\xE2\x80\xA6"; // …

// A continuation byte or an impossible lead counts as length 1, so a scan over broken UTF-8 still
// moves forward by at least one byte and cannot hang.
std::size_t CodepointLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

// Takes the bytes of exactly one character, and its length picks the formula. The bytes E3 80 82
// give (3 << 12) | (0 << 6) | 2 = U+3002, the ideographic full stop. Continuation bytes are masked
// but not checked; an empty or overlong view gives U+FFFD.
char32_t Decode(std::string_view s) {
    const auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[k])); };
    switch (s.size()) {
    case 1:
        return b(0);
    case 2:
        return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3:
        return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    case 4:
        return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    default:
        return 0xFFFD;
    }
}

// Han, kana and full-width forms break between any two characters; Hangul is written with spaces.
bool BreaksAnywhere(char32_t cp) {
    // Hangul syllables (U+AC00 to U+D7A3) and half-width katakana (from U+FF61) lie outside these
    // ranges, so Words gathers them into runs as it does Latin letters.
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0x3000 && cp <= 0x303F);
}

// Marks that never begin a line: CJK closing brackets and punctuation, small kana, and the Latin
// closing marks when they follow a CJK character.
bool ClosesLine(char32_t cp) {
    // Words asks this before OpensLine and BreaksAnywhere. A mark in both this list and a CJK
    // range is therefore glued to its neighbour instead of becoming a piece of its own.
    switch (cp) {
    case U'、':
    case U'。':
    case U'，':
    case U'．':
    case U'：':
    case U'；':
    case U'！':
    case U'？':
    case U'）':
    case U'］':
    case U'｝':
    case U'」':
    case U'』':
    case U'】':
    case U'〉':
    case U'》':
    case U'〕':
    case U'〗':
    case U'〙':
    case U'〛':
    case U'ー':
    case U'々':
    case U'…':
    case U'‥':
    case U'・':
    case U'ぁ':
    case U'ぃ':
    case U'ぅ':
    case U'ぇ':
    case U'ぉ':
    case U'っ':
    case U'ゃ':
    case U'ゅ':
    case U'ょ':
    case U'ァ':
    case U'ィ':
    case U'ゥ':
    case U'ェ':
    case U'ォ':
    case U'ッ':
    case U'ャ':
    case U'ュ':
    case U'ョ':
    case U'!':
    case U'?':
    case U'.':
    case U',':
    case U':':
    case U';':
    case U')':
    case U']':
    case U'%':
        return true;
    default:
        return false;
    }
}

// Marks that never end a line: opening brackets go down with what they open.
bool OpensLine(char32_t cp) {
    switch (cp) {
    case U'（':
    case U'［':
    case U'｛':
    case U'「':
    case U'『':
    case U'【':
    case U'〈':
    case U'《':
    case U'〔':
    case U'〖':
    case U'〘':
    case U'〚':
        return true;
    default:
        return false;
    }
}

// One unbreakable piece of a paragraph: the spaces before it, then its text (byte offsets).
struct Word {
    // Equal to textBegin when no space came before the piece, as between two CJK characters.
    std::size_t spaceBegin = 0;
    std::size_t textBegin = 0;
    // One past the last byte. It equals textBegin for a piece made only of trailing spaces.
    std::size_t end = 0;
};

// Splits one paragraph, without its newline, into pieces between which LayOut may break. "ab cd"
// gives {0, 0, 2} and {2, 3, 5}: the space belongs to the second piece, so it can be dropped if
// the line breaks there. An empty range gives no pieces.
std::vector<Word> Words(std::string_view text, std::size_t begin, std::size_t end) {
    std::vector<Word> words;
    Word current{begin, begin, begin};
    bool open = false; // `current` ends in an opening bracket and takes the next character with it
    auto flush = [&](std::size_t at) {
        // A piece with neither text nor spaces is not kept, so flushing twice at the same place
        // adds nothing.
        if (current.end > current.textBegin || current.textBegin > current.spaceBegin)
            words.push_back(current);
        current = {at, at, at};
        open = false;
    };
    for (std::size_t i = begin; i < end;) {
        // Clamped so that a character cut off at the end of the range is not read past it.
        const std::size_t length = std::min(CodepointLength(static_cast<unsigned char>(text[i])), end - i);
        const char32_t cp = Decode(text.substr(i, length));
        const std::size_t next = i + length;
        const bool hasText = current.end > current.textBegin;
        if (cp == U' ') {
            // The first space after text closes the piece; further spaces only push textBegin
            // along, and the whole gap stays with the next piece.
            if (hasText) flush(i);
            current.textBegin = current.end = next;
        } else if (ClosesLine(cp) && (hasText || (!words.empty() && current.textBegin == current.spaceBegin &&
                                                  words.back().end == i))) {
            // Never a break before it: it stays with what came before.
            if (hasText) {
                current.end = next;
            } else {
                // The character before was already flushed as a piece of its own, so that piece is
                // reopened. In "あ。い" the first piece grows from {0, 0, 3} to {0, 0, 6}, and "い"
                // starts fresh at 6. After a space the mark does not get here and starts a new
                // piece.
                words.back().end = next;
                current = {next, next, next};
            }
        } else if (OpensLine(cp)) {
            if (hasText) flush(i);
            current.end = next;
            open = true;
        } else if (BreaksAnywhere(cp)) {
            // Ends a Latin run before a CJK character, but not an opening bracket: "「あ" stays one
            // piece, {0, 0, 6}.
            if (hasText && !open) flush(i);
            current.end = next;
            // Flushed at once, so that a break is possible right after this character; a closing
            // mark that follows is added back to the piece.
            flush(next);
        } else {
            if (open) flush(i);
            current.end = next;
        }
        i = next;
    }
    // The last piece has no following character to close it.
    flush(end);
    return words;
}

// Steps back over continuation bytes (10xxxxxx) to the lead byte, so a cut never splits a
// character. In "aあ", from 4 it passes bytes 3 and 2 and returns 1. It never goes below `floor`,
// which is also the answer when nothing is left.
std::size_t PreviousCodepoint(std::string_view text, std::size_t at, std::size_t floor) {
    if (at <= floor) return floor;
    std::size_t i = at - 1;
    while (i > floor && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
        --i;
    return i;
}

} // namespace

// Index of the face inside the font collection, for TTF_OpenFontIndex. Font falls back to face 0
// when the file has no such face.
int FontFaceFor(ETextLanguage language) {
    switch (language) {
    case ETextLanguage::Korean:
        return 1;
    case ETextLanguage::ChineseTraditional:
        return 3;
    case ETextLanguage::Default:
        break;
    }
    return 0;
}

SdlText::SdlText(SDL_Renderer* renderer, std::filesystem::path fontFile, bool software)
    : _renderer(renderer), _software(software && renderer), _fontFile(std::move(fontFile)) {
    // The bold weight sits beside the regular one ("…-Regular.ttc" and "…-Bold.ttc").
    std::string bold = _fontFile.filename().string();
    // Only the file name is searched, so a folder with the same word in its path is left alone.
    // Without a bold file _boldFile stays empty, and Font thickens the regular face instead.
    if (const auto at = bold.find("Regular"); at != std::string::npos) {
        bold.replace(at, 7, "Bold");
        // The error code overload keeps an unreadable folder from throwing out of the constructor.
        std::error_code ec;
        if (std::filesystem::exists(_fontFile.parent_path() / bold, ec))
            _boldFile = _fontFile.parent_path() / bold;
    }
    if (TTF_Init() != 0) {
        // _ready is not set on this path, so Measure returns empty metrics and Draw returns
        // without drawing.
        _error = std::string("SDL_ttf: ") + TTF_GetError();
        return;
    }
    // Opening a face now tells at once whether the file is usable.
    if (TTF_Font* probe = TTF_OpenFontIndex(_fontFile.c_str(), 16, 0)) {
        // The probe is only a test; Font opens the faces that are really used, when they are first
        // asked for.
        TTF_CloseFont(probe);
        _ready = true;
    } else {
        _error = _fontFile.string() + ": " + TTF_GetError();
    }
}

// Textures belong to the SDL_Renderer, so it must still be alive here, and the fonts must be
// closed before TTF_Quit shuts the library down.
SdlText::~SdlText() {
    for (auto& [key, glyphs] : _glyphs) {
        if (glyphs.texture) SDL_DestroyTexture(glyphs.texture);
    }
    for (auto& [key, open] : _fonts) {
        if (open.font) TTF_CloseFont(open.font);
    }
    TTF_Quit();
}

// The returned font is shared: the next call for the same face and weight may change its size or
// outline. Use it straight away and do not hold it across another Font call. Returns nullptr when
// the face cannot be opened or resized.
TTF_Font* SdlText::Font(int face, bool bold, int pixelSize, int outline) {
    // One open font per face and weight, set to the size and outline asked for: a CJK face holds
    // megabytes, and a font per size made every new size (a popup's title, a damage number) cost that.
    const FontKey key{face, bold};
    if (auto found = _fonts.find(key); found != _fonts.end()) {
        OpenFont& open = found->second;
        open.lastUsed = _frame;
        // A failed open is remembered as a null entry, so a missing file is not tried again for
        // every text.
        if (!open.font) return nullptr;
        // Size and outline are set only when they differ, since a change throws away the glyphs
        // SDL_ttf has cached for the font.
        if (open.size != pixelSize && TTF_SetFontSize(open.font, pixelSize) == 0) open.size = pixelSize;
        if (open.outline != outline) {
            TTF_SetFontOutline(open.font, outline);
            open.outline = outline;
        }
        // If resizing failed the font still has its old size, and measuring or drawing with it
        // would give wrong widths.
        return open.size == pixelSize ? open.font : nullptr;
    }
    const bool boldFile = bold && !_boldFile.empty();
    const std::filesystem::path& file = boldFile ? _boldFile : _fontFile;
    TTF_Font* font = TTF_OpenFontIndex(file.c_str(), pixelSize, face);
    if (!font) font = TTF_OpenFontIndex(file.c_str(), pixelSize, 0);
    if (font) {
        TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
        // SDL_ttf makes the bold itself only when there is no bold file; on a real bold face the
        // strokes would be thickened twice.
        if (bold && !boldFile) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
        if (outline > 0) TTF_SetFontOutline(font, outline);
    }
    _fonts[key] = {font, _frame, pixelSize, outline};
    return font;
}

// Width of a run at the output's glyph size, used by Draw to place runs. A font that fails to open
// gives 0, and that 0 is cached like any other width.
int SdlText::RunWidth(int face, bool bold, int pixelSize, const std::string& text) {
    // Kept, because measuring again means setting the shared font's size, which drops its glyphs.
    WidthKey key{face, bold, pixelSize, text};
    if (auto found = _widths.find(key); found != _widths.end()) {
        found->second.lastUsed = _frame;
        return found->second.width;
    }
    const int width = Width(Font(face, bold, pixelSize), text);
    _widths.emplace(std::move(key), MeasuredWidth{width, _frame});
    return width;
}

int SdlText::Width(TTF_Font* font, std::string_view text) {
    if (text.empty() || !font) return 0;
    int w = 0;
    int h = 0;
    // SDL_ttf needs a terminated string, and the view usually ends in the middle of a longer text.
    const std::string copy(text);
    TTF_SizeUTF8(font, copy.c_str(), &w, &h);
    return w;
}

// Breaks and cuts a text at its reference size and caches the result; Measure and Draw both come
// here. The returned reference points into _layouts, whose entries EndFrame may erase, so it
// should not be kept past the frame.
const SdlText::Layout& SdlText::LayOut(const std::string& plain, const TextStyle& style, Vec2 box) {
    const int face = FontFaceFor(style.language);
    const int pixelSize = std::max(1, static_cast<int>(std::lround(style.size)));
    const bool wrap = style.wrap && box.x > 0.0f;
    // The small addition absorbs float error: a box of 199.995 still gives 200, not 199. A limit
    // of 0 stands for no width limit when cutting.
    const int limit = box.x > 0.0f ? static_cast<int>(std::floor(box.x + 0.01f)) : 0;
    int maxLines = 0;
    if (style.ellipsis && box.y > 0.0f)
        maxLines = std::max(1, static_cast<int>(std::floor((box.y + 0.5f) / style.LineHeight())));
    LayoutKey key{face, style.bold, pixelSize, limit, maxLines, style.ellipsis, plain};
    if (auto found = _layouts.find(key); found != _layouts.end()) {
        found->second.lastUsed = _frame;
        return found->second;
    }
    Layout layout;
    TTF_Font* font = Font(face, style.bold, pixelSize);
    const std::string_view text = plain;
    const auto width = [&](std::size_t b, std::size_t e) { return Width(font, text.substr(b, e - b)); };
    std::size_t start = 0;
    // `<=` lets a trailing newline make its own empty line: "a\n" gives two lines, the second {2,
    // 2}. Empty text gives no lines at all.
    while (font && !text.empty() && start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (!wrap) {
            layout.lines.push_back({start, end, false, width(start, end)});
        } else {
            bool any = false;
            // An empty paragraph has no words, so this empty line is what gets added and keeps the
            // blank row.
            Line line{start, start};
            for (const Word& word : Words(text, start, end)) {
                // The first word is taken without measuring it. One wider than the box therefore
                // overflows its line instead of being split, and spaces at the paragraph's start
                // are dropped.
                if (!any) {
                    line = {word.textBegin, word.end};
                    any = true;
                    continue;
                }
                // The line is measured as a whole up to the new word, including the spaces
                // between, rather than by adding up word widths, which would miss kerning.
                if (width(line.begin, word.end) <= limit) {
                    line.end = word.end;
                    continue;
                }
                line.width = width(line.begin, line.end);
                layout.lines.push_back(line);
                line = {word.textBegin, word.end}; // the spaces at a break are dropped
            }
            // The last line of a paragraph has no later word to push it out of the loop.
            line.width = width(line.begin, line.end);
            layout.lines.push_back(line);
        }
        start = end + 1;
    }
    if (style.ellipsis && font) {
        if (maxLines > 0 && static_cast<int>(layout.lines.size()) > maxLines) {
            layout.lines.resize(static_cast<std::size_t>(maxLines));
            // Marked even when the line itself fits, because the lines after it are gone.
            layout.lines.back().ellipsis = true;
        }
        // A cut line, and any line wider than the box, ends in "…" within the width.
        const int ellipsisWidth = Width(font, kEllipsis);
        for (Line& line : layout.lines) {
            if (!line.ellipsis && (limit == 0 || line.width <= limit)) continue;
            line.ellipsis = true;
            // Takes off one character at a time until text and ellipsis fit together: with a limit
            // of 100 and an ellipsis 12 wide, the text has to come down to 88. If even the
            // ellipsis is too wide, the text ends up empty and the ellipsis stands alone. With no
            // limit nothing is removed.
            while (line.end > line.begin &&
                   (limit > 0 && width(line.begin, line.end) + ellipsisWidth > limit))
                line.end = PreviousCodepoint(text, line.end, line.begin);
            // Spaces left at the cut would show as a gap before the ellipsis.
            while (line.end > line.begin && text[line.end - 1] == ' ')
                --line.end;
            line.width = width(line.begin, line.end) + ellipsisWidth;
            layout.truncated = true;
        }
    }
    for (const Line& line : layout.lines)
        layout.widest = std::max(layout.widest, line.width);
    layout.lastUsed = _frame;
    return _layouts.emplace(std::move(key), std::move(layout)).first->second;
}

// Size of the text in reference pixels, from the same layout that Draw uses for a text at rest.
// Rich text is measured without its markup.
TextMetrics SdlText::Measure(std::string_view text, const TextStyle& style, Vec2 box) {
    if (!_ready) return {};
    const std::string plain = style.richText ? ParseRichText(text).plain : std::string(text);
    const Layout& layout = LayOut(plain, style, box);
    TextMetrics metrics;
    metrics.lines = static_cast<int>(layout.lines.size());
    metrics.truncated = layout.truncated;
    // Glyphs drawn at a size other than their whole-pixel one scale with it.
    const float scale =
        style.size / static_cast<float>(std::max(1, static_cast<int>(std::lround(style.size))));
    // LayOut measured with whole-pixel glyphs, so a size of 20.4 was laid out at 20 and its width
    // is multiplied by 1.02. The height needs no such correction, as LineHeight comes from the
    // style itself.
    metrics.size = {static_cast<float>(layout.widest) * scale,
                    static_cast<float>(metrics.lines) * style.LineHeight()};
    return metrics;
}

// Glyphs of one run in one colour, from the cache or newly made: as pixels for the software
// renderer, as a texture otherwise. Returns nullptr if nothing could be made, and that failure is
// not cached. The cache owns the result, so callers must not free it or keep it past EndFrame.
SdlText::Glyphs* SdlText::Render(int face, bool bold, int pixelSize, int outline, Color color,
                                 const std::string& text) {
    // Alpha is left out of the key, so a fading text finds the same glyphs in every frame and does
    // not make new ones per step.
    const std::uint32_t rgb =
        (static_cast<std::uint32_t>(color.r) << 16) | (static_cast<std::uint32_t>(color.g) << 8) | color.b;
    GlyphKey key{face, bold, pixelSize, outline, rgb, text};
    if (auto found = _glyphs.find(key); found != _glyphs.end()) {
        found->second.lastUsed = _frame;
        return &found->second;
    }
    TTF_Font* font = Font(face, bold, pixelSize, outline);
    if (!font || !_renderer) return nullptr;
    // Glyphs in their colour, opaque: a text at full alpha is an unmodulated blit (the software
    // renderer's fast one), and a fade only modulates the alpha of the same texture.
    SDL_Surface* surface =
        TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{color.r, color.g, color.b, 255});
    if (!surface) return nullptr;
    Glyphs glyphs;
    glyphs.width = surface->w;
    glyphs.height = surface->h;
    glyphs.lastUsed = _frame;
    if (_software) {
        // SDL_ttf's surface is used directly if the format fits. `argb` and `surface` are then the
        // same object, which is why it is freed separately below only when they differ.
        SDL_Surface* argb = surface->format->format == SDL_PIXELFORMAT_ARGB8888
                                ? surface
                                : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        if (argb) {
            if (SDL_MUSTLOCK(argb)) SDL_LockSurface(argb);
            glyphs.pixels = PixelImage::FromStraight(static_cast<const std::uint8_t*>(argb->pixels), argb->w,
                                                     argb->h, argb->pitch, PixelImage::EOrder::Argb32);
            if (SDL_MUSTLOCK(argb)) SDL_UnlockSurface(argb);
            if (argb != surface) SDL_FreeSurface(argb);
        }
        SDL_FreeSurface(surface);
        if (glyphs.pixels.width <= 0) return nullptr;
        return &_glyphs.emplace(std::move(key), std::move(glyphs)).first->second;
    }
    glyphs.texture = SDL_CreateTextureFromSurface(_renderer, surface);
    // The texture has its own copy of the pixels, so the surface can go whether or not the texture
    // was made.
    SDL_FreeSurface(surface);
    if (!glyphs.texture) return nullptr;
    SDL_SetTextureBlendMode(glyphs.texture, SDL_BLENDMODE_BLEND);
    return &_glyphs.emplace(std::move(key), glyphs).first->second;
}

// Lays the text out at reference size, then places its runs in output pixels: through `raster`
// when given, otherwise through SDL. `outerClip` is in output pixels, and the clip is put back
// before returning.
void SdlText::Draw(const DrawText& command, float scale, Vec2 offset, const Rect* outerClip,
                   Rasterizer* raster) {
    if (!_ready || !_renderer || command.text.empty() || command.style.color.a == 0) return;
    const TextStyle& style = command.style;
    RichText rich;
    if (style.richText) {
        rich = ParseRichText(command.text);
    } else {
        rich.plain = command.text;
    }
    const int face = FontFaceFor(style.language);
    // A text whose size changes from frame to frame (a popup scaling in) keeps the glyphs of the size it
    // had before it began to change and scales them; only when it grows well past that size are glyphs
    // made at the next size on a half-octave ladder. Otherwise every frame would open a font and make
    // glyphs at a size never seen again (and a CJK font holds megabytes).
    SizeSeen& seen = _sizesSeen[{face, style.bold, rich.plain}];
    // True when this text was drawn in this frame or the one before at another size. One drawn for
    // the first time has no earlier size and counts as resting. Once the size repeats, the anchor
    // is cleared and glyphs are made at the true size.
    const bool moving = seen.frame + 1 >= _frame && seen.size != style.size && seen.size > 0.0f;
    if (!moving) {
        seen.anchor = 0.0f;
    } else if (seen.anchor <= 0.0f) {
        seen.anchor = seen.size;
    }
    seen.size = style.size;
    seen.frame = _frame;
    TextStyle fixed = style;
    float stretch = 1.0f; // output size over the fixed size's
    if (moving && style.size > 8.0f) {
        if (style.size > seen.anchor * 1.25f || style.size < seen.anchor * 0.4f)
            seen.anchor = std::exp2(std::ceil(std::log2(style.size) * 2.0f) / 2.0f);
        // With an anchor of 20, a size of 26 passes 25 and moves the anchor to 2^(ceil(4.70 * 2) /
        // 2) = 32. The stretch is then 26 / 32 = 0.8125, and the anchor holds until the size
        // passes 40 or falls below 12.8.
        fixed.size = seen.anchor;
        stretch = style.size / fixed.size;
        fixed.outlineWidth = style.outlineWidth / stretch;
    }
    // The box is divided by the stretch so that lines break at the fixed size where they would at
    // the real one: at a stretch of 0.5, a box 200 wide is laid out as 400.
    const Layout& layout =
        LayOut(rich.plain, fixed, {command.box.width / stretch, command.box.height / stretch});
    // Lines were broken at reference size, but glyphs are made at output size. Resizing the window
    // thus does not move the line breaks; the runs are measured again at this size for their
    // positions.
    const int pixelSize = std::max(1, static_cast<int>(std::lround(fixed.size * scale)));
    // Output pixels per font pixel: exactly 1 for a text at rest, so its glyphs are copied unscaled.
    const float unit = moving ? style.size * scale / static_cast<float>(pixelSize) : 1.0f;
    const bool scaled = unit != 1.0f;
    const Rect box{command.box.x * scale + offset.x, command.box.y * scale + offset.y,
                   command.box.width * scale, command.box.height * scale};

    // Glyphs at the output size may run a pixel or two past the reference width: clip with some room.
    const float room = style.size * scale * 0.25f + style.outlineWidth * scale;
    Rect clip{box.x - room, box.y - room * 0.5f, box.width + room * 2.0f, box.height + room};
    if (outerClip) clip = clip.Intersect(*outerClip);
    // Must stay ahead of the clip changes below, since returning later would skip restoring them.
    if (clip.Empty()) return;
    const auto toSdl = [](const Rect& r) {
        // Rounded outwards so that partly covered pixels stay inside: x 10.4 with width 5.2
        // becomes 10 to 16.
        return SDL_Rect{static_cast<int>(std::floor(r.x)), static_cast<int>(std::floor(r.y)),
                        static_cast<int>(std::ceil(r.x + r.width) - std::floor(r.x)),
                        static_cast<int>(std::ceil(r.y + r.height) - std::floor(r.y))};
    };
    const SDL_Rect clipRect = toSdl(clip);
    // Kept here because SetClip below replaces the rasterizer's clip, and commands drawn
    // afterwards still need the old one.
    const PixelRect outerPixels = raster ? raster->Clip() : PixelRect{};
    if (raster) {
        raster->SetClip({clipRect.x, clipRect.y, clipRect.x + clipRect.w, clipRect.y + clipRect.h});
    } else {
        SDL_RenderSetClipRect(_renderer, &clipRect);
    }

    // One line as runs of one colour each, with their output widths.
    struct Run {
        std::string text;
        Color color;
        float width = 0.0f;
    };
    // Cuts a line wherever its colour changes: a line of bytes 0 to 10 with a span at 3 to 6 gives
    // runs 0 to 3, 3 to 6 and 6 to 10. Line and span offsets both count bytes of rich.plain, so
    // they compare directly.
    const auto runsOf = [&](const Line& line) {
        std::vector<Run> runs;
        std::size_t at = line.begin;
        Color last = style.color;
        auto colorAt = [&](std::size_t byte, std::size_t& runEnd) {
            runEnd = line.end;
            for (const ColorSpan& span : rich.spans) {
                if (byte >= span.begin && byte < span.end) {
                    runEnd = std::min(runEnd, span.end);
                    return Color{span.color.r, span.color.g, span.color.b,
                                 static_cast<std::uint8_t>(span.color.a * style.color.a / 255)};
                }
                // Relies on the spans being in order of their begin: the first one past `byte`
                // ends the uncoloured run, and the rest are not looked at.
                if (span.begin > byte) {
                    runEnd = std::min(runEnd, span.begin);
                    break;
                }
            }
            return style.color;
        };
        while (at < line.end) {
            std::size_t runEnd = line.end;
            last = colorAt(at, runEnd);
            Run run{rich.plain.substr(at, runEnd - at), last};
            run.width = static_cast<float>(RunWidth(face, style.bold, pixelSize, run.text)) * unit;
            runs.push_back(std::move(run));
            at = runEnd;
        }
        // The ellipsis takes the colour of the last run, or the style's colour if the cut left no
        // text.
        if (line.ellipsis)
            runs.push_back({kEllipsis, last,
                            static_cast<float>(RunWidth(face, style.bold, pixelSize, kEllipsis)) * unit});
        return runs;
    };

    const float lineHeight = style.LineHeight() * scale;
    const float total = lineHeight * static_cast<float>(layout.lines.size());
    float y = box.y;
    // A text taller than its box gets a negative shift here and sticks out equally above and
    // below, up to the clip.
    if (style.vAlign == EVAlign::Middle) y += (box.height - total) * 0.5f;
    if (style.vAlign == EVAlign::Bottom) y += box.height - total;
    // In font pixels, since the glyphs are scaled by `unit` when drawn; dividing here cancels
    // that. A thin outline still gets one pixel.
    const int outline = style.outlineWidth > 0.0f
                            ? std::max(1, static_cast<int>(std::lround(style.outlineWidth * scale / unit)))
                            : 0;
    const bool shadow = style.shadowColor.a > 0;
    for (const Line& line : layout.lines) {
        const std::vector<Run> runs = runsOf(line);
        float lineWidth = 0.0f;
        for (const Run& run : runs)
            lineWidth += run.width;
        float x = box.x;
        if (style.hAlign == EHAlign::Center) x += (box.width - static_cast<float>(lineWidth)) * 0.5f;
        if (style.hAlign == EHAlign::Right) x += box.width - static_cast<float>(lineWidth);
        // Passes in painter's order: shadow, outline, fill.
        for (int pass = 0; pass < 3; ++pass) {
            // The passes go round all runs of the line, so one run's shadow or outline never
            // covers the fill of its neighbour.
            if ((pass == 0 && !shadow) || (pass == 1 && outline == 0)) continue;
            float runX = x;
            for (const Run& run : runs) {
                Color tint = run.color;
                if (pass == 0) {
                    // Shadow and outline take the run's alpha as well, so they fade together with
                    // the text.
                    tint = {style.shadowColor.r, style.shadowColor.g, style.shadowColor.b,
                            static_cast<std::uint8_t>(style.shadowColor.a * run.color.a / 255)};
                } else if (pass == 1) {
                    tint = {style.outlineColor.r, style.outlineColor.g, style.outlineColor.b,
                            static_cast<std::uint8_t>(style.outlineColor.a * run.color.a / 255)};
                }
                Glyphs* glyphs = Render(face, style.bold, pixelSize, pass == 1 ? outline : 0, tint, run.text);
                if (glyphs != nullptr) {
                    float dx = 0.0f;
                    float dy = 0.0f;
                    if (pass == 0) {
                        dx = style.shadowOffset.x * scale;
                        dy = style.shadowOffset.y * scale;
                    } else if (pass == 1) {
                        // Outlined glyphs are larger by `outline` on each side. Moving them back
                        // by that much, and leaving 2 * outline out of the height below, centres
                        // them on the fill: heights of 24 and 20 with an outline of 2 both centre
                        // as 20.
                        dx = dy = -static_cast<float>(outline) * unit;
                    }
                    const float glyphHeight =
                        static_cast<float>(glyphs->height - (pass == 1 ? 2 * outline : 0)) * unit;
                    // Whole pixels keep glyph edges sharp.
                    const SDL_Rect dest{
                        static_cast<int>(std::lround(runX + dx)),
                        static_cast<int>(std::lround(y + (lineHeight - glyphHeight) * 0.5f + dy)),
                        static_cast<int>(std::lround(static_cast<float>(glyphs->width) * unit)),
                        static_cast<int>(std::lround(static_cast<float>(glyphs->height) * unit))};
                    if (!raster) {
                        SDL_SetTextureColorMod(glyphs->texture, 255, 255, 255);
                        // The texture already holds its colour, so only the alpha is applied here.
                        // It is set on each draw because the texture is shared by texts with
                        // different alphas.
                        SDL_SetTextureAlphaMod(glyphs->texture, tint.a);
                        SDL_RenderCopy(_renderer, glyphs->texture, nullptr, &dest);
                    } else if (!scaled) {
                        raster->Blit(glyphs->pixels, dest.x, dest.y, Color{255, 255, 255, tint.a});
                    } else {
                        // Scaled from the fixed size, at fractional positions so that it grows smoothly.
                        const Color c{255, 255, 255, tint.a};
                        const float w = static_cast<float>(glyphs->width) * unit;
                        const float h = static_cast<float>(glyphs->height) * unit;
                        raster->DrawUpright(
                            &glyphs->pixels,
                            {0, 0, static_cast<float>(glyphs->width), static_cast<float>(glyphs->height)},
                            {runX + dx, y + (lineHeight - glyphHeight) * 0.5f + dy, w, h}, {c, c, c, c},
                            EBlend::Alpha);
                    }
                }
                // Advances even when no glyphs were made, so later runs keep their places. It uses
                // the run's measured width, not the glyph image's, which would include the
                // outline.
                runX += static_cast<float>(run.width);
            }
        }
        y += lineHeight;
    }
    if (raster) {
        raster->SetClip(outerPixels);
    } else if (outerClip) {
        // SDL's clip was narrowed to this text; the caller's clip is set again for the commands
        // that follow.
        const SDL_Rect outer = toSdl(*outerClip);
        SDL_RenderSetClipRect(_renderer, &outer);
    } else {
        SDL_RenderSetClipRect(_renderer, nullptr);
    }
}

// To be called once per drawn frame, after its texts: Draw compares frame numbers to tell whether
// a text is changing size, and pointers from Render or LayOut may be dead afterwards.
void SdlText::EndFrame() {
    ++_frame;
    for (auto it = _glyphs.begin(); it != _glyphs.end();) {
        // An entry last used in frame 10 goes when the counter reaches 131.
        if (_frame - it->second.lastUsed > kKeepFrames) {
            // Null in software, where the pixels go with the entry.
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = _glyphs.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(_layouts,
                  [this](const auto& entry) { return _frame - entry.second.lastUsed > kKeepFrames; });
    std::erase_if(_widths,
                  [this](const auto& entry) { return _frame - entry.second.lastUsed > kKeepFrames; });
    std::erase_if(_sizesSeen,
                  [this](const auto& entry) { return _frame - entry.second.frame > kKeepFrames; });
    // Faces no longer drawn go too: a CJK face holds megabytes.
    for (auto it = _fonts.begin(); it != _fonts.end();) {
        // Fonts stay four times as long, 480 frames, as reopening one is costly. Only a Font call
        // counts as use, so a face whose texts all come from the caches can be closed too; the
        // next miss opens it again.
        if (_frame - it->second.lastUsed > kKeepFrames * 4) {
            if (it->second.font) TTF_CloseFont(it->second.font);
            it = _fonts.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace Engine
