// A container that keeps its children clear of the display's notch, rounded corners and system bars:
// it stretches over its parent (a canvas's root, whose units are screen pixels) less the platform's
// safe-area insets, and follows them when they change (a phone turned, a bar shown).
#pragma once

#include "engine/object/Component.h"
#include "engine/render/Screen.h"

namespace Engine {

class SafeArea : public Component {
public:
    // The insets applied last.
    SafeInsets Insets() const { return _insets; }
    // Reads the platform's insets and lays the node out; the loop does it every frame.
    void Apply();

protected:
    void Awake() override { Apply(); }
    void LateUpdate() override { Apply(); }

private:
    SafeInsets _insets;
};

} // namespace Engine
