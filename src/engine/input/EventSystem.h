// Pointer and key input: hit-tests UI graphics, turns raw pointer events into press, release, click,
// drag start, drag and drag end for the nodes under the pointer, raises the back-button event for the
// back key, and keeps the per-frame pointer and key state that components poll.
#pragma once

#include "core/Signal.h"
#include "engine/input/PointerEvents.h"
#include "engine/object/Node.h"
#include "engine/platform/InputEvent.h"
#include "engine/render/RenderSystem.h"

#include <functional>
#include <map>
#include <set>
#include <vector>

namespace Engine {

class IRuntime;

class EventSystem {
public:
    // `backButton` answers the back key (the loop hands it to the view manager).
    EventSystem(IRuntime& app, std::function<void()> backButton);

    // Distance (reference pixels) the pointer must move from the press before a drag starts.
    float DragThreshold() const { return _dragThreshold; }
    void SetDragThreshold(float pixels) { _dragThreshold = pixels > 0.0f ? pixels : 0.0f; }

    // Called by the loop for each platform event; tests and drivers may call it directly.
    void Process(const InputEvent& event);
    // Clears the this-frame flags; the loop calls it before the frame's events.
    void BeginFrame();

    // UI under a screen point, topmost first; the first is the UI object under the pointer.
    std::vector<UiHit> RaycastAll(Vec2 screenPoint) const;
    Node* ObjectUnderPointer(Vec2 screenPoint) const;
    bool IsPointerOverUI(Vec2 screenPoint) const { return ObjectUnderPointer(screenPoint) != nullptr; }

    // The primary pointer, in screen space: the first of the fingers (any id) or the mouse that went down
    // while none was held; when it lifts, another held one takes over. Held while any pointer is down.
    Vec2 PointerPosition() const { return _pointerPosition; }
    bool PointerHeld() const { return _pointerHeld; }
    // Pointers down now.
    int PointersDown() const;
    bool PointerPressedThisFrame() const { return _pressedThisFrame; }
    bool PointerReleasedThisFrame() const { return _releasedThisFrame; }
    bool KeyHeld(EKey key) const { return _keysHeld.contains(key); }
    bool KeyPressedThisFrame(EKey key) const { return _keysPressed.contains(key); }

    // A pointer held still (within the drag threshold) for LongPressSeconds(); raised once per press,
    // with the node under it (or null).
    struct LongPress {
        int pointerId = 0;
        Vec2 position; // screen space
        Node* node = nullptr;
    };
    float LongPressSeconds() const { return _longPressSeconds; }
    void SetLongPressSeconds(float seconds) { _longPressSeconds = seconds > 0.0f ? seconds : 0.5f; }
    [[nodiscard]] Core::Subscription OnLongPress(std::function<void(const LongPress&)> listener) {
        return _longPress.Connect(std::move(listener));
    }

    // Two pointers down at once: a pinch and a pan. Began when the second goes down, Changed as either
    // moves, Ended when one lifts.
    enum class EGesturePhase : std::uint8_t { Began, Changed, Ended };
    struct TwoFingerGesture {
        EGesturePhase phase = EGesturePhase::Began;
        Vec2 center;        // screen space, midway between the two
        Vec2 startCenter;   // where the center was when it began
        float scale = 1.0f; // distance between the two over the distance when it began
    };
    [[nodiscard]] Core::Subscription
    OnTwoFingerGesture(std::function<void(const TwoFingerGesture&)> listener) {
        return _twoFinger.Connect(std::move(listener));
    }

    // Every pointer press anywhere, before it is dispatched (touch-start notices).
    [[nodiscard]] Core::Subscription OnTouchStart(std::function<void(const Vec2&)> listener) {
        return _touchStart.Connect(std::move(listener));
    }

    // Nearest node from `node` upwards with a live component implementing Handler.
    template <typename Handler> static Node* GetEventHandler(Node* node) {
        for (Node* n = node; n != nullptr; n = n->Parent()) {
            if (FindHandler<Handler>(*n) != nullptr) return n;
        }
        return nullptr;
    }
    template <typename Handler> static Handler* FindHandler(const Node& node) {
        for (Component* c : node.GetComponents<Component>()) {
            if (!c->IsActiveAndEnabled()) continue;
            if (auto* h = dynamic_cast<Handler*>(c)) return h;
        }
        return nullptr;
    }

private:
    struct PointerState {
        Vec2 position;
        Vec2 pressPosition;
        NodeRef press;
        NodeRef drag;
        NodeRef current;
        bool down = false;
        bool dragging = false;
        bool eligibleForClick = false;
        bool moved = false; // past the drag threshold at some point: no long press
        bool longPressed = false;
        double pressTime = 0.0;
    };
    struct Gesture {
        bool active = false;
        int first = 0, second = 0;
        float startDistance = 1.0f;
        Vec2 startCenter;
    };

    void PointerDown(int id, Vec2 position);
    void PointerMove(int id, Vec2 position);
    void PointerUp(int id, Vec2 position, bool cancelled);
    void Scroll(Vec2 position, Vec2 delta);
    PointerEventData MakeData(int id, const PointerState& state, Vec2 delta) const;
    void UpdateGesture();

    IRuntime& _app;
    std::function<void()> _backButton;
    float _dragThreshold = 24.0f;
    std::map<int, PointerState> _pointers;
    Vec2 _pointerPosition;
    bool _pointerHeld = false;
    bool _pressedThisFrame = false;
    bool _releasedThisFrame = false;
    std::set<EKey> _keysHeld;
    std::set<EKey> _keysPressed;
    Core::Signal<Vec2> _touchStart;
    int _primary = -1; // the pointer PointerPosition follows; -1 none down
    float _longPressSeconds = 0.5f;
    Core::Signal<const LongPress&> _longPress;
    Gesture _gesture;
    Core::Signal<const TwoFingerGesture&> _twoFinger;
};

} // namespace Engine
