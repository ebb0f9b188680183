#include "engine/render/WorldText.h"

#include "engine/ui/Text.h"

namespace Engine {

void WorldText::Draw(const DrawContext& context) {
    if (_text.empty() || _style.color.a == 0) return;
    TextStyle style = _style;
    style.language = Text::DefaultLanguage();
    style.color = style.color.WithAlpha(context.alpha);
    // World units to the draw list's pixels, as a canvas text is scaled.
    const float scale = context.DeviceScale();
    style.size *= scale;
    style.outlineWidth *= scale;
    style.shadowOffset = style.shadowOffset * scale;
    const Rect local{-_box.x * 0.5f, -_box.y * 0.5f, _box.x, _box.y};
    context.list.Text(_text, context.DeviceRect(local), style);
}

} // namespace Engine
