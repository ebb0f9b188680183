// The font-free text estimate: the same line-breaking rules as the real renderer, fixed advances.
#include "engine/render/IRenderer.h"

#include <string>
#include <vector>

namespace Engine {

namespace {

// Decodes one UTF-8 sequence at `i`, advancing it; a broken sequence yields U+FFFD and one byte.
char32_t NextCodepoint(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    int extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + static_cast<std::size_t>(extra) >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

bool IsWide(char32_t cp) {
    return (cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
           (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFF60);
}

float Advance(char32_t cp, float size) {
    if (cp == U' ') return size * 0.3f;
    return IsWide(cp) ? size : size * 0.5f;
}

} // namespace

TextMetrics EstimateTextMetrics(std::string_view text, const TextStyle& style, float wrapWidth) {
    const float size = style.size;
    const bool wrap = style.wrap && wrapWidth > 0.0f;
    float widest = 0.0f;
    int lines = 1;
    float lineWidth = 0.0f;
    // Width of the current word and of the spaces before it, kept apart so a break drops the spaces.
    float pendingSpace = 0.0f;
    float word = 0.0f;

    auto breakLine = [&] {
        widest = std::max(widest, lineWidth);
        ++lines;
        lineWidth = 0.0f;
    };
    auto flushWord = [&] {
        if (word == 0.0f) return;
        if (wrap && lineWidth > 0.0f && lineWidth + pendingSpace + word > wrapWidth) {
            breakLine();
            pendingSpace = 0.0f;
        }
        lineWidth += pendingSpace + word;
        pendingSpace = 0.0f;
        word = 0.0f;
    };

    std::size_t i = 0;
    while (i < text.size()) {
        const char32_t cp = NextCodepoint(text, i);
        if (cp == U'\n') {
            flushWord();
            pendingSpace = 0.0f;
            breakLine();
        } else if (cp == U' ') {
            flushWord();
            pendingSpace += Advance(cp, size);
        } else if (IsWide(cp)) {
            // Wide scripts break between any two characters.
            flushWord();
            word = Advance(cp, size);
            flushWord();
        } else {
            const float advance = Advance(cp, size);
            // A word wider than the whole line is broken inside it.
            if (wrap && word > 0.0f && word + advance > wrapWidth) {
                flushWord();
                breakLine();
            }
            word += advance;
        }
    }
    flushWord();
    widest = std::max(widest, lineWidth);
    if (text.empty()) return {{0.0f, 0.0f}, 0};
    return {{widest, static_cast<float>(lines) * size * 1.25f}, lines};
}

} // namespace Engine
