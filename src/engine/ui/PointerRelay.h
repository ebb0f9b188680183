// Pointer relays: components that pass the pointer events of their node on to listeners. ClickRelay
// carries taps (click, press, release); DragRelay carries drags (start, move, end). They are separate so
// that a node that only wants taps does not take drags away from a list around it.
#pragma once

#include "core/Signal.h"
#include "engine/input/PointerEvents.h"
#include "engine/object/Component.h"

#include <functional>

namespace Engine {

class ClickRelay : public Component,
                   public IPointerClickHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler {
public:
    using Listener = std::function<void(const PointerEventData&)>;
    [[nodiscard]] Core::Subscription OnClick(Listener l) { return _click.Connect(std::move(l)); }
    [[nodiscard]] Core::Subscription OnDown(Listener l) { return _down.Connect(std::move(l)); }
    [[nodiscard]] Core::Subscription OnUp(Listener l) { return _up.Connect(std::move(l)); }

    void OnPointerClick(PointerEventData& data) override { _click.Emit(data); }
    void OnPointerDown(PointerEventData& data) override { _down.Emit(data); }
    void OnPointerUp(PointerEventData& data) override { _up.Emit(data); }

private:
    Core::Signal<PointerEventData> _click;
    Core::Signal<PointerEventData> _down;
    Core::Signal<PointerEventData> _up;
};

class DragRelay : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
public:
    using Listener = std::function<void(const PointerEventData&)>;
    [[nodiscard]] Core::Subscription OnDragStart(Listener l) { return _start.Connect(std::move(l)); }
    [[nodiscard]] Core::Subscription OnDrag(Listener l) { return _drag.Connect(std::move(l)); }
    [[nodiscard]] Core::Subscription OnDragEnd(Listener l) { return _end.Connect(std::move(l)); }

    void OnBeginDrag(PointerEventData& data) override { _start.Emit(data); }
    void OnDrag(PointerEventData& data) override { _drag.Emit(data); }
    void OnEndDrag(PointerEventData& data) override { _end.Emit(data); }

private:
    Core::Signal<PointerEventData> _start;
    Core::Signal<PointerEventData> _drag;
    Core::Signal<PointerEventData> _end;
};

} // namespace Engine
