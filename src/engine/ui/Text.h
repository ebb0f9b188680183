// A UI text: UTF-8 laid out in the node's rectangle with a size, alignment and colour (alpha fades
// through Graphic). Texts do not catch the pointer unless asked to.
#pragma once

#include "engine/render/IRenderer.h"
#include "engine/ui/Graphic.h"

#include <string>

namespace Engine {

// Fitting, in the order it is applied when drawn: best fit shrinks the size (down to its minimum) until
// the laid-out text fits the box; ellipsis then cuts what still does not fit. TextFits (TextFits.h)
// reports texts that overflow anyway.
class Text : public Graphic {
public:
    Text();
    explicit Text(std::string text, float size = 40.0f);

    // As set, markup included.
    const std::string& GetText() const { return _text; }
    void SetText(std::string text) { _text = std::move(text); }
    // What a reader sees: the text without its colour markup (when rich text is on).
    std::string PlainText() const;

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

    // Shrinks the size, a pixel at a time down to `minSize`, until the text fits its box; 0 turns it off.
    void SetBestFit(float minSize) { _minSize = minSize > 0.0f ? minSize : 0.0f; }
    float BestFitMinSize() const { return _minSize; }
    // Cuts lines that do not fit the box's height (and no-wrap lines wider than it) with "…".
    void SetEllipsis(bool on) { _style.ellipsis = on; }
    // Multiplies the line height (1.25 x size).
    void SetLineSpacing(float spacing) { _style.lineSpacing = spacing > 0.0f ? spacing : 1.0f; }
    void SetBold(bool bold) { _style.bold = bold; }
    // "<color=#FFD040>gold</color>" spans; off, markup is shown as written.
    void SetRichText(bool on) { _style.richText = on; }
    // An outline `width` pixels around each glyph; width 0 removes it.
    void SetOutline(Color color, float width) {
        _style.outlineColor = color;
        _style.outlineWidth = width > 0.0f ? width : 0.0f;
    }
    // A copy of the glyphs under them, `offset` pixels away (y down); a transparent colour removes it.
    void SetShadow(Color color, Vec2 offset = {3.0f, 3.0f}) {
        _style.shadowColor = color;
        _style.shadowOffset = offset;
    }

    // The language texts use unless they say otherwise (set when the display language changes).
    static void SetDefaultLanguage(ETextLanguage language);
    static ETextLanguage DefaultLanguage();

    // The size drawn: FontSize(), or less under best fit.
    float FittedFontSize() const;
    // The laid-out size in the node's box at the fitted size (reference pixels).
    TextMetrics Measure() const;
    // Any string, by the running platform's renderer; empty metrics without a platform.
    static TextMetrics MeasureString(std::string_view text, const TextStyle& style, Vec2 box);
    // The style as it is drawn: colour, language and fitted size.
    TextStyle EffectiveStyle() const;

protected:
    void DrawGraphic(const DrawContext& context) override;

private:
    std::string _text;
    TextStyle _style;
    ETextLanguage _language = ETextLanguage::Default;
    float _minSize = 0.0f;
    // The last best-fit answer and what it was for.
    mutable struct {
        std::string text;
        Vec2 box;
        float size = 0.0f;
        float minSize = 0.0f;
        float fitted = 0.0f;
        ETextLanguage language = ETextLanguage::Default;
    } _fit;
};

} // namespace Engine
