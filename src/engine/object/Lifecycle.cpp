/*
 * Derives each component's live state from its node, scene and flags, and calls OnEnable or
 * OnDisable only when that state changes. Refreshes go through a node's own components before its
 * children. Destruction reuses the same path: nodes are marked first, which makes them not live,
 * so an ordinary refresh delivers OnDisable before OnDestroy and the freeing.
 */
#include "engine/object/Lifecycle.h"

#include "engine/object/Scene.h"

namespace Engine {

bool Lifecycle::IsLive(const Node& node) {
    if (node.IsDestroyed()) return false;
    // Only a root carries a scene pointer, so the climb ends there and the root's own flag is
    // tested in the return.
    const Node* n = &node;
    for (; n->_parent != nullptr; n = n->_parent) {
        if (!n->_activeSelf) return false;
    }
    return n->_activeSelf && n->_scene != nullptr && n->_scene->IsLoaded();
}

void Lifecycle::RefreshComponent(Component& c) {
    Node& node = *c._node;
    const bool nodeLive = IsLive(node);
    // The enabled flag is not consulted, so a disabled component still wakes. Setting _awake
    // before the call keeps a refresh from inside Awake from waking it twice.
    if (nodeLive && !c._awake && !c._destroyed) {
        c._awake = true;
        c.Awake();
    }
    // Awake may have changed the node or the component.
    const bool liveNow = IsLive(node);
    // Routines belong to an active object: they end when it goes inactive (not when merely disabled).
    if (c._nodeLive && !liveNow) c.StopAllRoutines();
    c._nodeLive = liveNow;
    const bool want = !c._destroyed && c._enabled && liveNow;
    if (want && !c._live) {
        // Set before the hook, so if OnEnable disables its own component the nested refresh
        // reaches the OnDisable branch.
        c._live = true;
        c.OnEnable();
    } else if (!want && c._live) {
        c._live = false;
        c.OnDisable();
    }
}

void Lifecycle::Refresh(Node& node) {
    // Indices, not iterators: hooks may add components and children while this runs.
    for (std::size_t i = 0; i < node._components.size(); ++i)
        RefreshComponent(*node._components[i]);
    for (std::size_t i = 0; i < node._children.size(); ++i)
        Refresh(*node._children[i]);
}

void Lifecycle::MarkDestroyed(Node& node) {
    node._destroyed = true;
    for (auto& child : node._children)
        MarkDestroyed(*child);
}

namespace {
// The list receives every component, awake or not, a node's own before its children's; DestroyNow
// does the filtering.
void DisableSubtree(Node& node, std::vector<Component*>& awake) {
    for (std::size_t i = 0; i < Lifecycle::Components(node).size(); ++i) {
        Component& c = *Lifecycle::Components(node)[i];
        Lifecycle::RefreshComponent(c);
        awake.push_back(&c);
    }
    for (Node* child : node.Children())
        DisableSubtree(*child, awake);
}
} // namespace

void Lifecycle::DestroyNow(Node& node) {
    MarkDestroyed(node);
    // Everything is disabled before anything hears OnDestroy.
    std::vector<Component*> all;
    DisableSubtree(node, all);
    for (Component* c : all) {
        c->_destroyed = true;
        if (c->_awake) c->OnDestroy();
    }
    // Freed here: routines, tweens and subscriptions end with their components.
    Node* parent = node._parent;
    std::unique_ptr<Node> owned;
    if (parent != nullptr) {
        owned = node.DetachFromParent();
    } else if (node._scene != nullptr) {
        owned = node._scene->DetachRoot(node);
    }
    owned.reset();
}

void Lifecycle::DestroyComponentNow(Component& c) {
    if (c._destroyed) return;
    c._destroyed = true;
    RefreshComponent(c);
    if (c._awake) c.OnDestroy();
    auto& list = c._node->_components;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == &c) {
            // Erased from the list first and freed at the end of this block, so the destructor no
            // longer finds it on the node.
            std::unique_ptr<Component> owned = std::move(*it);
            list.erase(it);
            break;
        }
    }
}

void Lifecycle::RunStart(Component& c) {
    // Set first, so Started already answers true while Start runs.
    c._started = true;
    c.Start();
}

void Lifecycle::SetSceneLoaded(Scene& scene, bool loaded) {
    scene._loaded = loaded;
}

std::vector<std::unique_ptr<Node>>& Lifecycle::Roots(Scene& scene) {
    return scene._roots;
}

} // namespace Engine
