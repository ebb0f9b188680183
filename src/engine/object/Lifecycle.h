// Internal: the rules that wake, enable, disable and destroy components as nodes change state.
#pragma once

#include "engine/object/Node.h"

namespace Engine {

class Lifecycle {
public:
    // Brings every component of the subtree in line with its node's state: Awake once when the node
    // is first live, then OnEnable/OnDisable as it goes live or not.
    static void Refresh(Node& node);
    static void RefreshComponent(Component& component);
    // Disables, then calls OnDestroy on, every component of the subtree, and frees it.
    static void DestroyNow(Node& node);
    static void DestroyComponentNow(Component& component);
    // Live: in a loaded scene, active in the hierarchy and not destroyed.
    static bool IsLive(const Node& node);
    static void MarkDestroyed(Node& node);
    static bool Started(const Component& c) { return c._started; }
    static void RunStart(Component& c);
    static void RunUpdate(Component& c) { c.Update(); }
    static void RunLateUpdate(Component& c) { c.LateUpdate(); }
    static void SetSceneLoaded(Scene& scene, bool loaded);
    static std::vector<std::unique_ptr<Node>>& Roots(Scene& scene);
    static std::vector<std::unique_ptr<Component>>& Components(Node& node) { return node._components; }
};

} // namespace Engine
