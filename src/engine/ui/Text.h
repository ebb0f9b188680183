// A UI text: UTF-8 laid out in the node's rectangle with a size, alignment and colour (alpha fades
// through Graphic). Texts do not catch the pointer unless asked to.
#pragma once

#include "engine/render/IRenderer.h"
#include "engine/ui/Graphic.h"

#include <string>

namespace Engine {

class Text : public Graphic {
public:
    Text();
    explicit Text(std::string text, float size = 40.0f);

    const std::string& GetText() const { return _text; }
    void SetText(std::string text) { _text = std::move(text); }

    float FontSize() const { return _style.size; }
    void SetFontSize(float size) { _style.size = size > 0.0f ? size : _style.size; }
    void SetAlignment(EHAlign h, EVAlign v) {
        _style.hAlign = h;
        _style.vAlign = v;
    }
    EHAlign HAlign() const { return _style.hAlign; }
    EVAlign VAlign() const { return _style.vAlign; }
    void SetWrap(bool wrap) { _style.wrap = wrap; }
    // Regional glyphs for this text; Default follows SetDefaultLanguage.
    void SetLanguage(ETextLanguage language) { _language = language; }

    // The language texts use unless they say otherwise (set when the display language changes).
    static void SetDefaultLanguage(ETextLanguage language);
    static ETextLanguage DefaultLanguage();

    // The laid-out size at the node's width (reference pixels).
    TextMetrics Measure() const;
    // Any string, by the running platform's renderer (the font-free estimate without one).
    static TextMetrics MeasureString(std::string_view text, const TextStyle& style, float wrapWidth);
    // The style as it is drawn: colour, language and all.
    TextStyle EffectiveStyle() const;

protected:
    void DrawGraphic(const DrawContext& context) override;

private:
    std::string _text;
    TextStyle _style;
    ETextLanguage _language = ETextLanguage::Default;
};

} // namespace Engine
