// Pointer relays for screens: OnClickAction passes taps (click, press, release) and OnDragAction passes
// drags (start, move, end) of its node to handler slots. Several handlers can be chained in one slot; an
// empty slot does nothing.
#pragma once

#include "core/Signal.h"
#include "engine/input/PointerEvents.h"
#include "engine/object/Component.h"

#include <functional>

namespace Varnel {

using PointerHandler = std::function<void(const Engine::PointerEventData&)>;

class OnClickAction : public Engine::Component,
                      public Engine::IPointerClickHandler,
                      public Engine::IPointerDownHandler,
                      public Engine::IPointerUpHandler {
public:
    Core::Signal<Engine::PointerEventData> OnClickEventHandler;
    Core::Signal<Engine::PointerEventData> OnClickDownEventHandler;
    Core::Signal<Engine::PointerEventData> OnClickUpEventHandler;

    void OnPointerClick(Engine::PointerEventData& data) override { OnClickEventHandler.Emit(data); }
    void OnPointerDown(Engine::PointerEventData& data) override { OnClickDownEventHandler.Emit(data); }
    void OnPointerUp(Engine::PointerEventData& data) override { OnClickUpEventHandler.Emit(data); }
};

class OnDragAction : public Engine::Component,
                     public Engine::IBeginDragHandler,
                     public Engine::IDragHandler,
                     public Engine::IEndDragHandler {
public:
    Core::Signal<Engine::PointerEventData> OnDragEventHandler;
    Core::Signal<Engine::PointerEventData> OnDragStartEventHandler;
    Core::Signal<Engine::PointerEventData> OnDragEndEventHandler;

    void OnBeginDrag(Engine::PointerEventData& data) override { OnDragStartEventHandler.Emit(data); }
    void OnDrag(Engine::PointerEventData& data) override { OnDragEventHandler.Emit(data); }
    void OnEndDrag(Engine::PointerEventData& data) override { OnDragEndEventHandler.Emit(data); }
};

} // namespace Varnel
