// Pointer and key input: hit-tests UI graphics, turns raw pointer events into press, release, click,
// drag start, drag and drag end for the nodes under the pointer, raises the back-button event for the
// back key, and keeps the per-frame pointer and key state that components poll.
#pragma once

#include "core/Signal.h"
#include "engine/input/PointerEvents.h"
#include "engine/object/Node.h"
#include "engine/platform/InputEvent.h"
#include "engine/render/RenderSystem.h"

#include <map>
#include <set>
#include <vector>

namespace Engine {

class Application;

class EventSystem {
public:
    explicit EventSystem(Application& app);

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

    // The primary pointer (mouse or first finger), in screen space.
    Vec2 PointerPosition() const { return _pointerPosition; }
    bool PointerHeld() const { return _pointerHeld; }
    bool PointerPressedThisFrame() const { return _pressedThisFrame; }
    bool PointerReleasedThisFrame() const { return _releasedThisFrame; }
    bool KeyHeld(EKey key) const { return _keysHeld.contains(key); }
    bool KeyPressedThisFrame(EKey key) const { return _keysPressed.contains(key); }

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
    };

    void PointerDown(int id, Vec2 position);
    void PointerMove(int id, Vec2 position);
    void PointerUp(int id, Vec2 position, bool cancelled);
    void Scroll(Vec2 position, Vec2 delta);
    PointerEventData MakeData(int id, const PointerState& state, Vec2 delta) const;

    Application& _app;
    float _dragThreshold = 24.0f;
    std::map<int, PointerState> _pointers;
    Vec2 _pointerPosition;
    bool _pointerHeld = false;
    bool _pressedThisFrame = false;
    bool _releasedThisFrame = false;
    std::set<EKey> _keysHeld;
    std::set<EKey> _keysPressed;
    Core::Signal<Vec2> _touchStart;
};

} // namespace Engine
