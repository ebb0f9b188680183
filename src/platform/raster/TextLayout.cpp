// Line breaking (words, CJK characters, closing punctuation kept off a line's start), cutting with an
// ellipsis and measuring, over the glyph source's widths.
#include "platform/raster/TextLayout.h"

#include "engine/render/RichText.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

// Unused layouts and widths are dropped after this many frames.
constexpr std::uint64_t kKeepFrames = 120;

// Length in bytes of the UTF-8 sequence that starts with `lead`. A stray continuation byte or an
// impossible lead counts as 1, so a loop stepping by this result moves forward even over malformed
// text.
std::size_t CodepointLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

// Joins the payload bits of one sequence already cut to its length; the bytes themselves are not
// validated. E3 81 82 gives 0x3000 | 0x40 | 0x02 = U+3042. An empty or overlong view gives U+FFFD.
char32_t Decode(std::string_view s) {
    // Through unsigned char first: where char is signed, a byte of 0x80 or more would otherwise
    // widen to a huge value.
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
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0x3000 && cp <= 0x303F);
}

// Marks that never begin a line: CJK closing brackets and punctuation, small kana, and the Latin
// closing marks when they follow a CJK character.
bool ClosesLine(char32_t cp) {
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
    std::size_t spaceBegin = 0;
    std::size_t textBegin = 0;
    std::size_t end = 0;
};

// Splits text[begin, end) in one pass, with offsets counted from the start of the whole text. "ab
// cd" gives {0, 0, 2} and {2, 3, 5}: the space belongs to the word after it, so a line that breaks
// there can leave it out.
std::vector<Word> Words(std::string_view text, std::size_t begin, std::size_t end) {
    std::vector<Word> words;
    Word current{begin, begin, begin};
    bool open = false; // `current` ends in an opening bracket and takes the next character with it
    auto flush = [&](std::size_t at) {
        // A word of nothing but spaces is still kept; only one with neither spaces nor text is
        // skipped, which happens when two flushes meet at the same offset.
        if (current.end > current.textBegin || current.textBegin > current.spaceBegin)
            words.push_back(current);
        current = {at, at, at};
        open = false;
    };
    for (std::size_t i = begin; i < end;) {
        // A sequence cut short by the paragraph's end must not reach past it.
        const std::size_t length = std::min(CodepointLength(static_cast<unsigned char>(text[i])), end - i);
        const char32_t cp = Decode(text.substr(i, length));
        const std::size_t next = i + length;
        const bool hasText = current.end > current.textBegin;
        if (cp == U' ') {
            if (hasText) flush(i);
            // With no text yet, further spaces only push the text's start along: in "a  b" the
            // second word is {1, 3, 4}.
            current.textBegin = current.end = next;
        } else if (ClosesLine(cp) && (hasText || (!words.empty() && current.textBegin == current.spaceBegin &&
                                                  words.back().end == i))) {
            // Never a break before it: it stays with what came before.
            if (hasText) {
                current.end = next;
            } else {
                // A CJK character is flushed as soon as it is read, so its closing mark has to be
                // added to a word already in the list. In "あ。" the word {0, 0, 3} grows to {0, 0,
                // 6}, and the next word starts after the mark.
                words.back().end = next;
                current = {next, next, next};
            }
        } else if (OpensLine(cp)) {
            if (hasText) flush(i);
            current.end = next;
            open = true;
        } else if (BreaksAnywhere(cp)) {
            // After an opening bracket the character joins the current word, so the two move to
            // the next line together.
            if (hasText && !open) flush(i);
            current.end = next;
            // Flushed at once, so that a break is possible after this character whatever kind
            // follows.
            flush(next);
        } else {
            if (open) flush(i);
            current.end = next;
        }
        i = next;
    }
    flush(end);
    return words;
}

// Steps back over continuation bytes (10xxxxxx) to the lead byte before `at`, never below `floor`.
// In "aあ" (4 bytes) offset 4 gives 1, so shortening a line doesn't split a character.
std::size_t PreviousCodepoint(std::string_view text, std::size_t at, std::size_t floor) {
    if (at <= floor) return floor;
    std::size_t i = at - 1;
    while (i > floor && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
        --i;
    return i;
}

} // namespace

int FontFaceFor(ETextLanguage language) {
    switch (language) {
    case ETextLanguage::Korean:
        return 1;
    case ETextLanguage::ChineseTraditional:
        return 3;
    case ETextLanguage::Default:
        // Shares the final return with any value that has no case of its own.
        break;
    }
    return 0;
}

// Halves round away from zero: 12.5 becomes 13, and 0.3 is raised to 1. Measure divides by this
// result, so it must stay above zero.
int PixelSizeOf(float size) {
    return std::max(1, static_cast<int>(std::lround(size)));
}

int TextLayout::RunWidth(const FontRequest& font, const std::string& text) {
    WidthKey key{font.face, font.bold, font.pixelSize, text};
    if (auto found = _widths.find(key); found != _widths.end()) {
        // A hit renews the entry's age, so EndFrame keeps widths that are still asked for.
        found->second.lastUsed = _frame;
        return found->second.width;
    }
    const int width = _glyphs.Width(font, text);
    _widths.emplace(std::move(key), MeasuredWidth{width, _frame});
    return width;
}

// Greedy filling: each word joins the line while the whole line still fits, else it starts the
// next one. With a limit of 100, words 40 wide and spaces 10, two words make 90 and stay; a third
// would make 140 and moves down.
void TextLayout::Wrap(std::string_view text, std::size_t start, std::size_t end, int limit,
                      const FontRequest& font, Layout& layout) {
    const auto width = [&](std::size_t b, std::size_t e) {
        return _glyphs.Width(font, text.substr(b, e - b));
    };
    bool any = false;
    // A paragraph without words still yields this empty line, so blank lines keep their height.
    Line line{start, start};
    for (const Word& word : Words(text, start, end)) {
        if (!any) {
            // The first word is taken without a check: a word wider than the limit gets a line to
            // itself and is not broken. Starting at its text also drops the paragraph's leading
            // spaces.
            line = {word.textBegin, word.end};
            any = true;
            continue;
        }
        // Measures from the line's start to the word's end instead of adding up widths, so the
        // spaces between words are counted too.
        if (width(line.begin, word.end) <= limit) {
            line.end = word.end;
            continue;
        }
        line.width = width(line.begin, line.end);
        layout.lines.push_back(line);
        line = {word.textBegin, word.end}; // the spaces at a break are dropped
    }
    line.width = width(line.begin, line.end);
    layout.lines.push_back(line);
}

void TextLayout::Cut(std::string_view text, int limit, int maxLines, const FontRequest& font,
                     Layout& layout) {
    if (maxLines > 0 && static_cast<int>(layout.lines.size()) > maxLines) {
        layout.lines.resize(static_cast<std::size_t>(maxLines));
        // The last line kept is marked even if it is short, because text after it was dropped.
        layout.lines.back().ellipsis = true;
    }
    // A cut line, and any line wider than the box, ends in "…" within the width.
    const auto width = [&](std::size_t b, std::size_t e) {
        return _glyphs.Width(font, text.substr(b, e - b));
    };
    const int ellipsisWidth = _glyphs.Width(font, kEllipsis);
    for (Line& line : layout.lines) {
        // A limit of 0 means unbounded, where only a line marked above gets an ellipsis.
        if (!line.ellipsis && (limit == 0 || line.width <= limit)) continue;
        line.ellipsis = true;
        // Drops one character at a time until the ellipsis fits too: at a limit of 100 with an
        // ellipsis of 10, a line of 95 must shrink to 90 or less. In a very narrow box the
        // ellipsis alone remains.
        while (line.end > line.begin && (limit > 0 && width(line.begin, line.end) + ellipsisWidth > limit))
            line.end = PreviousCodepoint(text, line.end, line.begin);
        // Leaves no gap between the last word and the ellipsis.
        while (line.end > line.begin && text[line.end - 1] == ' ')
            --line.end;
        line.width = width(line.begin, line.end) + ellipsisWidth;
        layout.truncated = true;
    }
}

const TextLayout::Layout& TextLayout::LayOut(const std::string& plain, const TextStyle& style, Vec2 box) {
    const FontRequest font{FontFaceFor(style.language), style.bold, PixelSizeOf(style.size)};
    const bool wrap = style.wrap && box.x > 0.0f;
    // The small addition keeps a width such as 99.995, a rounding error short of 100, from losing
    // a whole pixel.
    const int limit = box.x > 0.0f ? static_cast<int>(std::floor(box.x + 0.01f)) : 0;
    int maxLines = 0;
    // Half a pixel of tolerance: a box 39.6 high with lines of 20 holds floor(40.1 / 20) = 2. Even
    // a box lower than one line keeps one.
    if (style.ellipsis && box.y > 0.0f)
        maxLines = std::max(1, static_cast<int>(std::floor((box.y + 0.5f) / style.LineHeight())));
    LayoutKey key{font.face, font.bold, font.pixelSize, limit, maxLines, style.ellipsis, plain};
    if (auto found = _layouts.find(key); found != _layouts.end()) {
        found->second.lastUsed = _frame;
        return found->second;
    }
    Layout layout;
    const std::string_view text = plain;
    const bool ready = _glyphs.Ready();
    // `<=` lets a trailing newline open one more, empty line: "a\n" gives two. Empty text gives
    // none.
    for (std::size_t start = 0; ready && !text.empty() && start <= text.size();) {
        // Without a further newline find returns npos, the largest value, and min turns it into
        // the text's end.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (wrap) {
            Wrap(text, start, end, limit, font, layout);
        } else {
            layout.lines.push_back({start, end, false, _glyphs.Width(font, text.substr(start, end - start))});
        }
        start = end + 1;
    }
    // Must come before the widest line is taken, since cutting changes the widths.
    if (style.ellipsis && ready) Cut(text, limit, maxLines, font, layout);
    for (const Line& line : layout.lines)
        layout.widest = std::max(layout.widest, line.width);
    layout.lastUsed = _frame;
    // The reference points into the map: later insertions leave it valid, but EndFrame may erase
    // the entry, so don't hold it across frames.
    return _layouts.emplace(std::move(key), std::move(layout)).first->second;
}

TextMetrics TextLayout::Measure(std::string_view text, const TextStyle& style, Vec2 box) {
    if (!_glyphs.Ready()) return {};
    // Markup is stripped first, so line offsets refer to the plain text.
    const std::string plain = style.richText ? ParseRichText(text).plain : std::string(text);
    const Layout& layout = LayOut(plain, style, box);
    TextMetrics metrics;
    metrics.lines = static_cast<int>(layout.lines.size());
    metrics.truncated = layout.truncated;
    // Glyphs drawn at a size other than their whole-pixel one scale with it.
    const float scale = style.size / static_cast<float>(PixelSizeOf(style.size));
    metrics.size = {static_cast<float>(layout.widest) * scale,
                    static_cast<float>(metrics.lines) * style.LineHeight()};
    return metrics;
}

// An entry last used 120 frames ago stays; at 121 it goes. `lastUsed` is copied from `_frame`,
// which only grows, so the unsigned difference can't wrap below zero.
void TextLayout::EndFrame() {
    ++_frame;
    std::erase_if(_layouts,
                  [this](const auto& entry) { return _frame - entry.second.lastUsed > kKeepFrames; });
    std::erase_if(_widths,
                  [this](const auto& entry) { return _frame - entry.second.lastUsed > kKeepFrames; });
}

} // namespace Engine
