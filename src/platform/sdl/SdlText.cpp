#include "platform/sdl/SdlText.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

// Unused layouts and line textures are dropped after this many frames (a fading text leaves one
// texture per alpha step behind).
constexpr std::uint64_t kKeepFrames = 120;

std::size_t CodepointLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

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
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0x3000 && cp <= 0x303F);
}

// Splits a paragraph into words (with the spaces that precede them), CJK characters each a word.
struct Word {
    std::string space;
    std::string text;
};
std::vector<Word> Words(std::string_view paragraph) {
    std::vector<Word> words;
    Word current;
    for (std::size_t i = 0; i < paragraph.size();) {
        const std::size_t length =
            std::min(CodepointLength(static_cast<unsigned char>(paragraph[i])), paragraph.size() - i);
        const std::string_view cp = paragraph.substr(i, length);
        i += length;
        if (cp == " ") {
            if (!current.text.empty()) {
                words.push_back(std::move(current));
                current = {};
            }
            current.space += ' ';
        } else if (BreaksAnywhere(Decode(cp))) {
            if (!current.text.empty()) {
                words.push_back(std::move(current));
                current = {};
            }
            current.text = std::string(cp);
            words.push_back(std::move(current));
            current = {};
        } else {
            current.text += cp;
        }
    }
    if (!current.text.empty() || !current.space.empty()) words.push_back(std::move(current));
    return words;
}

} // namespace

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

SdlText::SdlText(SDL_Renderer* renderer, std::filesystem::path fontFile)
    : _renderer(renderer), _fontFile(std::move(fontFile)) {
    if (TTF_Init() != 0) {
        _error = std::string("SDL_ttf: ") + TTF_GetError();
        return;
    }
    // Opening a face now tells at once whether the file is usable.
    if (TTF_Font* probe = TTF_OpenFontIndex(_fontFile.c_str(), 16, 0)) {
        TTF_CloseFont(probe);
        _ready = true;
    } else {
        _error = _fontFile.string() + ": " + TTF_GetError();
    }
}

SdlText::~SdlText() {
    for (auto& [key, glyphs] : _glyphs)
        SDL_DestroyTexture(glyphs.texture);
    for (auto& [key, font] : _fonts)
        TTF_CloseFont(font);
    TTF_Quit();
}

TTF_Font* SdlText::Font(int face, int pixelSize) {
    const auto key = std::make_pair(face, pixelSize);
    if (auto found = _fonts.find(key); found != _fonts.end()) return found->second;
    TTF_Font* font = TTF_OpenFontIndex(_fontFile.c_str(), pixelSize, face);
    if (!font) font = TTF_OpenFontIndex(_fontFile.c_str(), pixelSize, 0);
    if (font) TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    _fonts[key] = font;
    return font;
}

int SdlText::Width(TTF_Font* font, std::string_view text) {
    if (text.empty()) return 0;
    int w = 0;
    int h = 0;
    const std::string copy(text);
    TTF_SizeUTF8(font, copy.c_str(), &w, &h);
    return w;
}

const SdlText::Layout& SdlText::LayOut(std::string_view text, int face, int pixelSize, bool wrap,
                                       int wrapWidth) {
    LayoutKey key{face, pixelSize, wrap, wrap ? wrapWidth : 0, std::string(text)};
    auto found = _layouts.find(key);
    if (found != _layouts.end()) {
        found->second.lastUsed = _frame;
        return found->second;
    }
    Layout layout;
    TTF_Font* font = Font(face, pixelSize);
    std::size_t start = 0;
    while (font && start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view paragraph = text.substr(start, end - start);
        if (!wrap) {
            layout.lines.push_back({std::string(paragraph), Width(font, paragraph)});
        } else {
            std::string line;
            for (const Word& word : Words(paragraph)) {
                const std::string candidate = line + word.space + word.text;
                if (line.empty() || Width(font, candidate) <= wrapWidth) {
                    line = line.empty() ? word.text : candidate;
                    continue;
                }
                layout.lines.push_back({line, Width(font, line)});
                line = word.text; // the spaces at a break are dropped
            }
            layout.lines.push_back({line, Width(font, line)});
        }
        start = end + 1;
    }
    for (const Line& line : layout.lines)
        layout.widest = std::max(layout.widest, line.width);
    layout.lastUsed = _frame;
    return _layouts.emplace(std::move(key), std::move(layout)).first->second;
}

TextMetrics SdlText::Measure(std::string_view text, const TextStyle& style, float wrapWidth, float scale) {
    if (!_ready) return EstimateTextMetrics(text, style, wrapWidth);
    const int pixelSize = std::max(1, static_cast<int>(std::lround(style.size * scale)));
    const bool wrap = style.wrap && wrapWidth > 0.0f;
    const Layout& layout = LayOut(text, FontFaceFor(style.language), pixelSize, wrap,
                                  static_cast<int>(std::floor(wrapWidth * scale)));
    TextMetrics metrics;
    metrics.lines = static_cast<int>(layout.lines.size());
    metrics.size = {static_cast<float>(layout.widest) / scale,
                    static_cast<float>(metrics.lines) * style.size * 1.25f};
    return metrics;
}

SdlText::Glyphs* SdlText::Render(int face, int pixelSize, Color color, const std::string& line) {
    const std::uint32_t rgba = (static_cast<std::uint32_t>(color.r) << 24) |
                               (static_cast<std::uint32_t>(color.g) << 16) |
                               (static_cast<std::uint32_t>(color.b) << 8) | color.a;
    Key key{face, pixelSize, rgba, line};
    if (auto found = _glyphs.find(key); found != _glyphs.end()) {
        found->second.lastUsed = _frame;
        return &found->second;
    }
    TTF_Font* font = Font(face, pixelSize);
    if (!font) return nullptr;
    // Glyphs in their final colour: an unmodulated blit is the fast one in software.
    SDL_Surface* surface =
        TTF_RenderUTF8_Blended(font, line.c_str(), SDL_Color{color.r, color.g, color.b, color.a});
    if (!surface) return nullptr;
    Glyphs glyphs;
    glyphs.texture = SDL_CreateTextureFromSurface(_renderer, surface);
    glyphs.width = surface->w;
    glyphs.height = surface->h;
    glyphs.lastUsed = _frame;
    SDL_FreeSurface(surface);
    if (!glyphs.texture) return nullptr;
    SDL_SetTextureBlendMode(glyphs.texture, SDL_BLENDMODE_BLEND);
    return &_glyphs.emplace(std::move(key), glyphs).first->second;
}

void SdlText::Draw(const DrawText& command, float scale, Vec2 offset, const Rect* outerClip) {
    if (!_ready || command.text.empty() || command.style.color.a == 0) return;
    const TextStyle& style = command.style;
    const int face = FontFaceFor(style.language);
    const int pixelSize = std::max(1, static_cast<int>(std::lround(style.size * scale)));
    const Rect box{command.box.x * scale + offset.x, command.box.y * scale + offset.y,
                   command.box.width * scale, command.box.height * scale};
    const bool wrap = style.wrap && command.box.width > 0.0f;
    const Layout& layout =
        LayOut(command.text, face, pixelSize, wrap, static_cast<int>(std::floor(box.width)));

    Rect clip = box;
    if (outerClip) clip = clip.Intersect(*outerClip);
    if (clip.Empty()) return;
    const SDL_Rect clipRect{static_cast<int>(std::floor(clip.x)), static_cast<int>(std::floor(clip.y)),
                            static_cast<int>(std::ceil(clip.x + clip.width) - std::floor(clip.x)),
                            static_cast<int>(std::ceil(clip.y + clip.height) - std::floor(clip.y))};
    SDL_RenderSetClipRect(_renderer, &clipRect);

    const float lineHeight = style.size * 1.25f * scale;
    const float total = lineHeight * static_cast<float>(layout.lines.size());
    float y = box.y;
    if (style.vAlign == EVAlign::Middle) y += (box.height - total) * 0.5f;
    if (style.vAlign == EVAlign::Bottom) y += box.height - total;
    for (const Line& line : layout.lines) {
        if (!line.text.empty()) {
            if (Glyphs* glyphs = Render(face, pixelSize, style.color, line.text)) {
                float x = box.x;
                if (style.hAlign == EHAlign::Center)
                    x += (box.width - static_cast<float>(glyphs->width)) * 0.5f;
                if (style.hAlign == EHAlign::Right) x += box.width - static_cast<float>(glyphs->width);
                // Whole pixels keep glyph edges sharp.
                const SDL_Rect dest{static_cast<int>(std::lround(x)),
                                    static_cast<int>(std::lround(
                                        y + (lineHeight - static_cast<float>(glyphs->height)) * 0.5f)),
                                    glyphs->width, glyphs->height};
                SDL_RenderCopy(_renderer, glyphs->texture, nullptr, &dest);
            }
        }
        y += lineHeight;
    }
    if (outerClip) {
        const SDL_Rect outer{
            static_cast<int>(std::floor(outerClip->x)), static_cast<int>(std::floor(outerClip->y)),
            static_cast<int>(std::ceil(outerClip->x + outerClip->width) - std::floor(outerClip->x)),
            static_cast<int>(std::ceil(outerClip->y + outerClip->height) - std::floor(outerClip->y))};
        SDL_RenderSetClipRect(_renderer, &outer);
    } else {
        SDL_RenderSetClipRect(_renderer, nullptr);
    }
}

void SdlText::EndFrame() {
    ++_frame;
    for (auto it = _glyphs.begin(); it != _glyphs.end();) {
        if (_frame - it->second.lastUsed > kKeepFrames) {
            SDL_DestroyTexture(it->second.texture);
            it = _glyphs.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(_layouts,
                  [this](const auto& entry) { return _frame - entry.second.lastUsed > kKeepFrames; });
}

} // namespace Engine
