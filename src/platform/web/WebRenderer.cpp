#include "platform/web/WebRenderer.h"

#include "engine/render/Screen.h"

namespace Engine {

void WebRenderer::Resize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    _width = width;
    _height = height;
    _frame.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFF000000u);
    Screen::FitTo(static_cast<float>(width), static_cast<float>(height));
    _drawer.SetTarget(_frame.data(), width, height, width);
    // Drawn once so the scale holds for input before the first frame.
    _drawer.Submit(DrawList{});
    _changed = true;
}

void WebRenderer::Submit(const DrawList& list) {
    if (_frame.empty()) return;
    _drawer.Submit(list);
    _changed = _changed || !_drawer.LastSubmitSkipped();
}

} // namespace Engine
