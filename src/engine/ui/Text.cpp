/*
 * Resolves a text's stored settings into the style that is drawn, and leaves layout and drawing to
 * the renderer. Measure and DrawGraphic both go through EffectiveStyle, which takes the colour
 * from Graphic, the language from the text or the shared default, and the size from the best-fit
 * search. That search remembers its last answer, because it may measure the text several times.
 */
#include "engine/ui/Text.h"

#include "engine/object/IRuntime.h"
#include "engine/object/Node.h"
#include "engine/platform/IPlatform.h"
#include "engine/render/RichText.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {
// Looked up when a style is resolved, not copied into texts, so a change reaches existing texts
// left on Default.
ETextLanguage gDefaultLanguage = ETextLanguage::Default;
}

Text::Text() {
    SetRaycastTarget(false);
}

Text::Text(std::string text, float size) : _text(std::move(text)) {
    _style.size = size;
    SetRaycastTarget(false);
}

void Text::SetDefaultLanguage(ETextLanguage language) {
    gDefaultLanguage = language;
}
ETextLanguage Text::DefaultLanguage() {
    return gDefaultLanguage;
}

std::string Text::PlainText() const {
    return _style.richText ? ParseRichText(_text).plain : _text;
}

float Text::FittedFontSize() const {
    if (_minSize <= 0.0f || _minSize >= _style.size || _text.empty()) return _style.size;
    const Vec2 box = GetNode().RectSize();
    TextStyle style = _style;
    // Resolved before the cache check, so a new default language misses the old answer.
    style.language = _language == ETextLanguage::Default ? gDefaultLanguage : _language;
    if (_fit.text == _text && _fit.box == box && _fit.size == _style.size && _fit.minSize == _minSize &&
        _fit.language == style.language)
        return _fit.fitted;
    // Cutting is what ellipsis does after fitting; the fit itself looks at the whole text.
    style.ellipsis = false;
    const auto fits = [&](float size) {
        style.size = size;
        const TextMetrics m = MeasureString(_text, style, box);
        // Half a pixel of tolerance: a layout 100.4 high fits a box of 100.
        return m.size.y <= box.y + 0.5f && m.size.x <= box.x + 0.5f;
    };
    float fitted = _style.size;
    if (!fits(fitted)) {
        // The largest whole size that fits, by bisection between the minimum and the set size.
        int low = static_cast<int>(std::ceil(_minSize));
        // The set size has already failed. With size 40 and minimum 20 the range is 20 to 39: 29
        // is tried first, then 30 to 39 if it fits, or 20 to 28 if not.
        int high = static_cast<int>(std::floor(_style.size)) - 1;
        // Stays the answer when no tried size fits; the text then overflows.
        fitted = static_cast<float>(low);
        while (low <= high) {
            const int mid = (low + high) / 2;
            if (fits(static_cast<float>(mid))) {
                fitted = static_cast<float>(mid);
                low = mid + 1;
            } else {
                high = mid - 1;
            }
        }
        fitted = std::max(fitted, _minSize);
    }
    _fit = {_text, box, _style.size, _minSize, fitted, style.language};
    return fitted;
}

TextStyle Text::EffectiveStyle() const {
    TextStyle style = _style;
    style.color = GetColor();
    style.language = _language == ETextLanguage::Default ? gDefaultLanguage : _language;
    style.size = FittedFontSize();
    return style;
}

TextMetrics Text::Measure() const {
    return MeasureString(_text, EffectiveStyle(), GetNode().RectSize());
}

TextMetrics Text::MeasureString(std::string_view text, const TextStyle& style, Vec2 box) {
    IRuntime* app = IRuntime::TryCurrent();
    if (app != nullptr && app->Platform() != nullptr)
        return app->Platform()->Renderer().MeasureText(text, style, box);
    return {};
}

void Text::DrawGraphic(const DrawContext& context) {
    if (_text.empty()) return;
    TextStyle style = EffectiveStyle();
    style.color = style.color.WithAlpha(context.alpha);
    // Fitting was done in reference pixels. All three lengths scale together to keep their
    // proportions: at scale 2, size 40 with outline 3 becomes 80 with 6.
    const float scale = context.DeviceScale();
    style.size *= scale;
    style.outlineWidth *= scale;
    style.shadowOffset = style.shadowOffset * scale;
    context.list.Text(_text, context.DeviceRect(GetNode().LocalRect()), style);
}

} // namespace Engine
