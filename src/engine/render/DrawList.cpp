/*
 * Records drawing commands in call order and keeps a stack of clips beside them. Each stack entry
 * is already intersected with those outside it, so a pop only has to record the new top again.
 */
#include "engine/render/DrawList.h"

namespace Engine {

void DrawList::Clear(Color background) {
    _background = background;
    _commands.clear();
    _clipStack.clear();
}

void DrawList::Image(ImagePtr image, Rect source, Rect dest, Color tint) {
    DrawQuad quad;
    quad.image = std::move(image);
    quad.source = source;
    quad.corners = {dest.Min(), Vec2{dest.x + dest.width, dest.y}, dest.Max(),
                    Vec2{dest.x, dest.y + dest.height}};
    quad.colors = {tint, tint, tint, tint};
    _commands.emplace_back(std::move(quad));
}

void DrawList::PushClip(Rect rect) {
    const Rect clip = _clipStack.empty() ? rect : _clipStack.back().Intersect(rect);
    _clipStack.push_back(clip);
    _commands.emplace_back(SetClip{true, clip});
}

void DrawList::PopClip() {
    // A pop without a matching push records nothing, so the command list stays unchanged.
    if (_clipStack.empty()) return;
    _clipStack.pop_back();
    if (_clipStack.empty()) {
        _commands.emplace_back(SetClip{false, {}});
    } else {
        _commands.emplace_back(SetClip{true, _clipStack.back()});
    }
}

} // namespace Engine
