// Pointer event data and the handler interfaces UI components implement. The event system sends each
// event to the nearest node, from the one hit upwards, that has a live component with the handler.
#pragma once

#include "engine/render/Types.h"

namespace Engine {

class Node;

struct PointerEventData {
    int pointerId = 0;
    // Screen space (reference pixels, y up).
    Vec2 position;
    Vec2 delta;
    Vec2 pressPosition;
    Vec2 scrollDelta;
    // The topmost UI node under the pointer now (null over nothing).
    Node* pointerCurrentRaycast = nullptr;
    // The node that took the press; null after a drag took the pointer over.
    Node* pointerPress = nullptr;
    // The node that receives drag events (may be an ancestor of the press, like a scrolling list).
    Node* pointerDrag = nullptr;
    bool dragging = false;
    // Still a click if released over the pressed node.
    bool eligibleForClick = false;
    // Set by a handler to keep the event from travelling further (scroll and drag forwarding).
    bool used = false;
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};

// Sent to the node that took the press, wherever the pointer is released.
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};

// A press and release over the same node, with no drag taking the pointer in between.
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};

// Sent at the press to the node that would receive a drag (a list stops its coasting here).
class IInitializePotentialDragHandler {
public:
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& data) = 0;
};

// Once the pointer has moved the drag threshold from where it was pressed.
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& data) = 0;
};

class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& data) = 0;
};

class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& data) = 0;
};

class IScrollHandler {
public:
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData& data) = 0;
};

} // namespace Engine
