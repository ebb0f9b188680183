/*
 * Turns platform input into handler calls on nodes and into signals. Process converts the position
 * and dispatches by event type; PointerDown, PointerMove and PointerUp share one PointerState per
 * held pointer in _pointers, which ties a press to its later drag, release and click.
 * UpdateGesture reads the same map to follow two fingers, and BeginFrame reads it to find long
 * presses. BeginFrame has to run before the frame's events, because it clears the flags they set.
 */
#include "engine/input/EventSystem.h"

#include "engine/object/IRuntime.h"
#include "engine/render/Screen.h"

#include <algorithm>

namespace Engine {

namespace {

// Sends to every live handler on the node (a node may carry several relays).
template <typename Handler, typename Fn> bool Execute(Node* node, Fn&& fn) {
    if (node == nullptr) return false;
    bool handled = false;
    for (Component* c : node->GetComponents<Component>()) {
        if (!c->IsActiveAndEnabled()) continue;
        if (auto* h = dynamic_cast<Handler*>(c)) {
            fn(*h);
            handled = true;
        }
    }
    return handled;
}

// Calls the handlers on the nearest node upwards that has a live one, and goes no higher. The node
// is returned so that PointerDown can remember who took the press.
template <typename Handler, typename Fn> Node* ExecuteHierarchy(Node* node, Fn&& fn) {
    Node* target = EventSystem::GetEventHandler<Handler>(node);
    if (target != nullptr) Execute<Handler>(target, fn);
    return target;
}

} // namespace

EventSystem::EventSystem(IRuntime& app, std::function<void()> backButton)
    : _app(app), _backButton(std::move(backButton)) {}

void EventSystem::BeginFrame() {
    _pressedThisFrame = false;
    _releasedThisFrame = false;
    _keysPressed.clear();
    const double now = _app.Time();
    // Due presses are collected first and emitted after the loop, so a listener that changes
    // _pointers cannot disturb the iteration. longPressed limits it to one per press;
    // eligibleForClick is left alone, so a click can still follow at the release.
    std::vector<LongPress> due;
    for (auto& [id, state] : _pointers) {
        if (!state.down || state.moved || state.longPressed || now - state.pressTime < _longPressSeconds)
            continue;
        state.longPressed = true;
        due.push_back({id, state.position, state.current.Get()});
    }
    for (const LongPress& press : due)
        _longPress.Emit(press);
}

int EventSystem::PointersDown() const {
    int down = 0;
    for (const auto& [id, state] : _pointers)
        down += state.down ? 1 : 0;
    return down;
}

void EventSystem::UpdateGesture() {
    // The first two pointers down make the gesture; a third finger changes nothing.
    std::vector<int> down;
    for (const auto& [id, state] : _pointers) {
        if (state.down) down.push_back(id);
    }
    const auto emit = [&](EGesturePhase phase) {
        const Vec2 a = _pointers[_gesture.first].position;
        const Vec2 b = _pointers[_gesture.second].position;
        TwoFingerGesture g;
        g.phase = phase;
        g.center = (a + b) * 0.5f;
        g.startCenter = _gesture.startCenter;
        // Relative to the start, not to the last event: fingers that began 100 apart and are now
        // 150 apart give 1.5.
        g.scale = (a - b).Length() / _gesture.startDistance;
        _twoFinger.Emit(g);
    };
    // contains() comes before operator[], which would otherwise insert a blank state for a pointer
    // that has lifted.
    const bool bothDown = _gesture.active && _pointers.contains(_gesture.first) &&
                          _pointers.contains(_gesture.second) && _pointers[_gesture.first].down &&
                          _pointers[_gesture.second].down;
    // PointerUp erases the pointer before it calls here, so its position is gone. Ended therefore
    // carries just the phase and startCenter, with scale left at 1.
    if (_gesture.active && !bothDown) {
        _gesture.active = false;
        TwoFingerGesture g;
        g.phase = EGesturePhase::Ended;
        g.startCenter = _gesture.startCenter;
        _twoFinger.Emit(g);
        return;
    }
    if (_gesture.active) {
        emit(EGesturePhase::Changed);
        return;
    }
    // Exactly two must be down, so with three held and no gesture active none begins. The map is
    // ordered by id, so first is the lower id, not necessarily the earlier press. The distance is
    // kept at 1 or more because emit divides by it.
    if (down.size() == 2) {
        const Vec2 a = _pointers[down[0]].position;
        const Vec2 b = _pointers[down[1]].position;
        _gesture = {true, down[0], down[1], std::max((a - b).Length(), 1.0f), (a + b) * 0.5f};
        emit(EGesturePhase::Began);
    }
}

std::vector<UiHit> EventSystem::RaycastAll(Vec2 screenPoint) const {
    return _app.Rendering().RaycastAll(screenPoint);
}

Node* EventSystem::ObjectUnderPointer(Vec2 screenPoint) const {
    const auto hits = RaycastAll(screenPoint);
    return hits.empty() ? nullptr : hits.front().node;
}

void EventSystem::Process(const InputEvent& event) {
    const Vec2 screen = Screen::DeviceToScreen(event.position);
    switch (event.type) {
    case EInputType::PointerDown:
        PointerDown(event.pointerId, screen);
        break;
    case EInputType::PointerMove:
        PointerMove(event.pointerId, screen);
        break;
    case EInputType::PointerUp:
        PointerUp(event.pointerId, screen, false);
        break;
    case EInputType::PointerCancel:
        PointerUp(event.pointerId, screen, true);
        break;
    case EInputType::Scroll:
        // The vertical scroll changes sign here, so handlers see the opposite y direction from the
        // platform event.
        Scroll(screen, {event.delta.x, -event.delta.y});
        break;
    case EInputType::Back:
        if (_backButton) _backButton();
        break;
    case EInputType::KeyDown:
        // Tested before the key joins _keysHeld, so a repeated KeyDown from a held key does not
        // count as a new press.
        if (!_keysHeld.contains(event.key)) _keysPressed.insert(event.key);
        _keysHeld.insert(event.key);
        break;
    case EInputType::KeyUp:
        _keysHeld.erase(event.key);
        break;
    case EInputType::Quit:
    case EInputType::Pause:
    case EInputType::Resume:
        break; // the loop handles these
    }
}

// A snapshot for one handler call: the node references are resolved now, so data made before a
// handler ran does not show what that handler changed.
PointerEventData EventSystem::MakeData(int id, const PointerState& state, Vec2 delta) const {
    PointerEventData data;
    data.pointerId = id;
    data.position = state.position;
    data.delta = delta;
    data.pressPosition = state.pressPosition;
    data.pointerCurrentRaycast = state.current.Get();
    data.pointerPress = state.press.Get();
    data.pointerDrag = state.drag.Get();
    data.dragging = state.dragging;
    data.eligibleForClick = state.eligibleForClick;
    return data;
}

void EventSystem::PointerDown(int id, Vec2 position) {
    // A further finger leaves the primary pointer and the pressed flag alone while the current
    // primary is still down.
    if (_primary < 0 || !_pointers.contains(_primary) || !_pointers[_primary].down) {
        _primary = id;
        _pointerPosition = position;
        _pointerHeld = true;
        _pressedThisFrame = true;
    }
    _touchStart.Emit(position);

    PointerState& state = _pointers[id];
    // Starts from a blank state, so a second down for the same id inherits no drag, press or
    // long-press mark.
    state = PointerState{};
    state.position = position;
    state.pressPosition = position;
    state.down = true;
    state.eligibleForClick = true;
    state.pressTime = _app.Time();
    Node* current = ObjectUnderPointer(position);
    state.current = current;

    PointerEventData data = MakeData(id, state, {});
    Node* pressed = ExecuteHierarchy<IPointerDownHandler>(
        current, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
    // A node that only clicks still takes the press, so its click can be matched at the release.
    if (pressed == nullptr) pressed = GetEventHandler<IPointerClickHandler>(current);
    state.press = pressed;
    // The drag target is looked up separately from the press, so a button inside a list can hold
    // the press while the list waits for a drag.
    Node* drag = GetEventHandler<IDragHandler>(current);
    state.drag = drag;
    if (drag != nullptr) {
        PointerEventData initial = MakeData(id, state, {});
        Execute<IInitializePotentialDragHandler>(
            drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(initial); });
    }
    // Skipped during a gesture, where a third finger would otherwise raise a Changed event.
    if (!_gesture.active) UpdateGesture();
}

void EventSystem::PointerMove(int id, Vec2 position) {
    // A hovering mouse moves the pointer too while nothing is held.
    if (id == _primary || (_primary < 0 && id == 0)) _pointerPosition = position;
    auto it = _pointers.find(id);
    if (it == _pointers.end() || !it->second.down) return;
    PointerState& state = it->second;
    const Vec2 delta = position - state.position;
    state.position = position;
    state.current = ObjectUnderPointer(position);
    // Stays set even if the pointer comes back to where it was pressed, so that press can no
    // longer become a long press.
    if ((position - state.pressPosition).Length() >= _dragThreshold) state.moved = true;
    if (_gesture.active && (id == _gesture.first || id == _gesture.second)) UpdateGesture();

    Node* drag = state.drag.Get();
    if (drag == nullptr) return;
    // Measured from the press, while delta is measured from the last position. With the threshold
    // at 24, moves to 10 and then 30 pixels along a line start the drag on the second, with a
    // delta of 20. OnDrag follows OnBeginDrag in the same call with that same delta.
    if (!state.dragging && (position - state.pressPosition).Length() >= _dragThreshold) {
        state.dragging = true;
        PointerEventData begin = MakeData(id, state, delta);
        Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(begin); });
        // A drag taken by another node (a list around a button) ends the press without a click.
        Node* press = state.press.Get();
        if (press != nullptr && press != drag) {
            PointerEventData up = MakeData(id, state, delta);
            Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(up); });
            state.press = nullptr;
        }
        // When the same node takes both press and drag, the click stays possible if the release is
        // over it.
        if (press != drag) state.eligibleForClick = false;
    }
    if (state.dragging) {
        if (Node* target = state.drag.Get()) {
            PointerEventData data = MakeData(id, state, delta);
            Execute<IDragHandler>(target, [&](IDragHandler& h) { h.OnDrag(data); });
        }
    }
}

void EventSystem::PointerUp(int id, Vec2 position, bool cancelled) {
    auto it = _pointers.find(id);
    if (it == _pointers.end() || !it->second.down) {
        if (_primary < 0 && id == 0) _pointerPosition = position;
        return;
    }
    // Works on a copy, because the entry is erased before any handler runs; handlers that ask
    // PointersDown() no longer count this pointer.
    PointerState state = it->second;
    _pointers.erase(it);
    if (id == _primary) {
        _primary = -1;
        _pointerPosition = position;
        // The held pointer with the lowest id takes over, and PointerPosition jumps to it. The
        // released flag is set only when no pointer is left.
        for (const auto& [other, otherState] : _pointers) {
            if (!otherState.down) continue;
            _primary = other;
            _pointerPosition = otherState.position;
            break;
        }
        if (_primary < 0) {
            _pointerHeld = false;
            _releasedThisFrame = true;
        }
    }
    UpdateGesture();
    const Vec2 delta = position - state.position;
    state.position = position;
    Node* current = ObjectUnderPointer(position);
    state.current = current;

    Node* press = state.press.Get();
    if (press != nullptr) {
        PointerEventData up = MakeData(id, state, delta);
        Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(up); });
    }
    press = state.press.Get();
    // The click needs the node that took the press to be the nearest click handler under the
    // release as well. Sliding off a button gives it OnPointerUp but no click, and so does a
    // cancel, which still ends a running drag below.
    if (!cancelled && press != nullptr && state.eligibleForClick &&
        press == GetEventHandler<IPointerClickHandler>(current)) {
        PointerEventData click = MakeData(id, state, delta);
        Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(click); });
    }
    Node* drag = state.drag.Get();
    if (drag != nullptr && state.dragging) {
        PointerEventData end = MakeData(id, state, delta);
        end.dragging = false;
        Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(end); });
    }
}

// Scrolling belongs to no held pointer, so the data is built here without MakeData and carries no
// press or drag.
void EventSystem::Scroll(Vec2 position, Vec2 delta) {
    PointerEventData data;
    data.position = position;
    data.scrollDelta = delta;
    Node* current = ObjectUnderPointer(position);
    data.pointerCurrentRaycast = current;
    ExecuteHierarchy<IScrollHandler>(current, [&](IScrollHandler& h) { h.OnScroll(data); });
}

} // namespace Engine
