#include "engine/ui/Text.h"

#include "engine/loop/Application.h"
#include "engine/object/Node.h"
#include "engine/platform/IPlatform.h"

namespace Engine {

namespace {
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

TextStyle Text::EffectiveStyle() const {
    TextStyle style = _style;
    style.color = GetColor();
    style.language = _language == ETextLanguage::Default ? gDefaultLanguage : _language;
    return style;
}

TextMetrics Text::Measure() const {
    return MeasureString(_text, EffectiveStyle(), GetNode().RectSize().x);
}

TextMetrics Text::MeasureString(std::string_view text, const TextStyle& style, float wrapWidth) {
    Application* app = Application::TryCurrent();
    if (app != nullptr && app->Platform() != nullptr)
        return app->Platform()->Renderer().MeasureText(text, style, wrapWidth);
    return EstimateTextMetrics(text, style, wrapWidth);
}

void Text::DrawGraphic(const DrawContext& context) {
    if (_text.empty()) return;
    TextStyle style = EffectiveStyle();
    style.color = style.color.WithAlpha(context.alpha);
    style.size *= context.DeviceScale();
    context.list.Text(_text, context.DeviceRect(GetNode().LocalRect()), style);
}

} // namespace Engine
