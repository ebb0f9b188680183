// Alpha, interactivity and hit-testing for a whole subtree (view transitions fade through it).
#pragma once

#include "engine/object/Component.h"

#include <algorithm>

namespace Engine {

class Node;

class CanvasGroup : public Component {
public:
    float Alpha() const { return _alpha; }
    void SetAlpha(float alpha) { _alpha = std::clamp(alpha, 0.0f, 1.0f); }
    bool Interactable() const { return _interactable; }
    void SetInteractable(bool value) { _interactable = value; }
    bool BlocksRaycasts() const { return _blocksRaycasts; }
    void SetBlocksRaycasts(bool value) { _blocksRaycasts = value; }

    // False if any enabled group on the node or above it is not interactable.
    static bool AllowsInteraction(const Node& node);

private:
    float _alpha = 1.0f;
    bool _interactable = true;
    bool _blocksRaycasts = true;
};

// Clips the drawing and the hit-testing of the node's children to its rectangle (scrolling lists).
class RectMask : public Component {};

} // namespace Engine
