// Text in the world, drawn with the world's drawables in sorting order: the numbers over units. Its
// size and box are in world units around the node's position, so it scales and moves with the node
// and the camera; no canvas is needed.
#pragma once

#include "engine/render/DrawList.h"
#include "engine/render/Drawable.h"

#include <algorithm>
#include <string>

namespace Engine {

class WorldText : public Drawable {
public:
    WorldText() = default;
    explicit WorldText(std::string text, float size = 0.5f) : _text(std::move(text)) { SetFontSize(size); }

    const std::string& GetText() const { return _text; }
    void SetText(std::string text) { _text = std::move(text); }
    // Line height basis in world units (as Text's size is in canvas pixels).
    float FontSize() const { return _style.size; }
    void SetFontSize(float size) { _style.size = size > 0.0f ? size : _style.size; }
    // The box the text is laid out in, centred on the node, in world units.
    Vec2 Box() const { return _box; }
    void SetBox(Vec2 box) { _box = box; }
    Color GetColor() const { return _style.color; }
    void SetColor(Color color) { _style.color = color; }
    void SetAlpha(float alpha) {
        _style.color.a = static_cast<std::uint8_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f);
    }
    void SetBold(bool bold) { _style.bold = bold; }
    // Outline width in world units; 0 removes it.
    void SetOutline(Color color, float width) {
        _style.outlineColor = color;
        _style.outlineWidth = width > 0.0f ? width : 0.0f;
    }

    void Draw(const DrawContext& context) override;

private:
    std::string _text;
    Vec2 _box{3.0f, 1.0f};
    TextStyle _style = [] {
        TextStyle style;
        style.size = 0.5f;
        style.hAlign = EHAlign::Center;
        style.vAlign = EVAlign::Middle;
        style.wrap = false;
        return style;
    }();
};

} // namespace Engine
