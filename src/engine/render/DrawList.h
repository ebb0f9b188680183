// One frame's drawing as a flat list of commands in reference pixels (1080 x 1920, y down), in painter's
// order. The engine fills it each frame; a renderer replays it (the SDL one draws it, the headless one keeps
// it).
#pragma once

#include "engine/render/Image.h"
#include "engine/render/Types.h"

#include <array>
#include <string>
#include <variant>
#include <vector>

namespace Engine {

enum class EBlend : std::uint8_t { Alpha, Additive };

// A textured or plain quad. Corners run top-left, top-right, bottom-right, bottom-left of the source
// region; each corner has its own colour (tint times alpha), which is how gradients are drawn.
struct DrawQuad {
    ImagePtr image; // null: a plain quad in the corner colours
    Rect source;    // pixels of `image`
    std::array<Vec2, 4> corners;
    std::array<Color, 4> colors{Color::White(), Color::White(), Color::White(), Color::White()};
    EBlend blend = EBlend::Alpha;
};

// An axis-aligned rectangle, filled when `thickness` is 0, otherwise outlined inwards by `thickness` pixels.
struct DrawRect {
    Rect rect;
    Color color;
    float thickness = 0.0f;
};

enum class EHAlign : std::uint8_t { Left, Center, Right };
enum class EVAlign : std::uint8_t { Top, Middle, Bottom };

// Picks the regional glyph shapes where one font covers several scripts (Hangul and Han in Noto CJK).
enum class ETextLanguage : std::uint8_t { Default, Korean, ChineseTraditional };

struct TextStyle {
    float size = 40.0f; // pixel height of a line's em box
    Color color;
    EHAlign hAlign = EHAlign::Center;
    EVAlign vAlign = EVAlign::Middle;
    bool wrap = true; // break lines at the box's width; otherwise one line per '\n'
    ETextLanguage language = ETextLanguage::Default;
    float lineSpacing = 1.0f; // multiplies the line height of 1.25 x size
    bool bold = false;        // Noto Sans CJK Bold
    // What does not fit the box is cut at the last line that fits, ending in "…".
    bool ellipsis = false;
    // "<color=#RRGGBB>…</color>" spans (see RichText.h); off, the text is shown as written.
    bool richText = false;
    float outlineWidth = 0.0f; // pixels around each glyph, drawn under it; 0: none
    Color outlineColor = Color::Black();
    Vec2 shadowOffset{0.0f, 0.0f}; // pixels, y down; drawn only when shadowColor has alpha
    Color shadowColor = Color{0, 0, 0, 0};

    // Height of one line in pixels.
    float LineHeight() const { return size * 1.25f * lineSpacing; }
};

// UTF-8 text laid out inside `box`; what does not fit is clipped to the box.
struct DrawText {
    std::string text;
    Rect box;
    TextStyle style;
};

// Limits later commands to `rect` (already intersected with any outer clip), or lifts the limit.
struct SetClip {
    bool enabled = false;
    Rect rect;
};

using DrawCommand = std::variant<DrawQuad, DrawRect, DrawText, SetClip>;

class DrawList {
public:
    void Clear(Color background);
    Color Background() const { return _background; }
    const std::vector<DrawCommand>& Commands() const { return _commands; }
    std::size_t Size() const { return _commands.size(); }

    void Quad(DrawQuad quad) { _commands.emplace_back(std::move(quad)); }
    // An axis-aligned image region stretched over `dest`.
    void Image(ImagePtr image, Rect source, Rect dest, Color tint);
    void FillRect(Rect rect, Color color) { _commands.emplace_back(DrawRect{rect, color, 0.0f}); }
    void OutlineRect(Rect rect, Color color, float thickness) {
        _commands.emplace_back(DrawRect{rect, color, thickness});
    }
    void Text(std::string text, Rect box, const TextStyle& style) {
        _commands.emplace_back(DrawText{std::move(text), box, style});
    }

    // Nested clipping: each push intersects with the current clip; pops restore the outer one.
    void PushClip(Rect rect);
    void PopClip();
    bool Clipped() const { return !_clipStack.empty(); }

private:
    Color _background = Color::Black();
    std::vector<DrawCommand> _commands;
    std::vector<Rect> _clipStack;
};

} // namespace Engine
