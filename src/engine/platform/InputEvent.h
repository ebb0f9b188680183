// Input as the platform hands it to the engine: pointer positions are already in reference pixels.
#pragma once

#include "engine/render/Types.h"

#include <cstdint>

namespace Engine {

enum class EInputType : std::uint8_t {
    PointerDown,
    PointerMove, // sent for a held pointer; hovering need not be reported
    PointerUp,
    PointerCancel, // the system took the pointer away (treated as a release that never clicks)
    Scroll,        // mouse wheel or trackpad over `position`, by `delta` reference pixels
    Back,          // Escape on desktop, the back key on phones
    KeyDown,
    KeyUp,
    Quit,   // window closed or the system asked the application to end
    Pause,  // the application went to the background
    Resume, // and came back
};

// Keys besides Back, for desktop conveniences and the demo scenes.
enum class EKey : std::uint8_t { Unknown, Left, Right, Up, Down, Space, Enter, Tab };

struct InputEvent {
    EInputType type = EInputType::PointerMove;
    Vec2 position;     // pointer events and Scroll
    Vec2 delta;        // Scroll
    int pointerId = 0; // 0 the mouse or first finger
    EKey key = EKey::Unknown;

    static InputEvent Of(EInputType type) {
        InputEvent e;
        e.type = type;
        return e;
    }
    static InputEvent Pointer(EInputType type, Vec2 position, int pointerId = 0) {
        InputEvent e = Of(type);
        e.position = position;
        e.pointerId = pointerId;
        return e;
    }
    static InputEvent ScrollAt(Vec2 position, Vec2 delta) {
        InputEvent e = Pointer(EInputType::Scroll, position);
        e.delta = delta;
        return e;
    }
    static InputEvent Key(EInputType type, EKey key) {
        InputEvent e = Of(type);
        e.key = key;
        return e;
    }
};

} // namespace Engine
