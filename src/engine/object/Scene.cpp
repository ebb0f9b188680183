/*
 * Owns a scene's root nodes and passes them in and out when nodes are reparented or change scene.
 * Adopting clears the root's parent and points it at this scene, the link its whole subtree uses
 * to find the scene.
 */
#include "engine/object/Scene.h"

#include "engine/object/Lifecycle.h"

#include <algorithm>

namespace Engine {

Scene::Scene(IRuntime& runtime, std::string name) : _runtime(runtime), _name(std::move(name)) {}

Scene::~Scene() {
    // Newest roots first, mirroring construction.
    while (!_roots.empty())
        _roots.pop_back();
}

Node& Scene::CreateRoot(std::string name, ETransformKind kind) {
    auto root = std::unique_ptr<Node>(new Node(std::move(name), kind, this, nullptr));
    _roots.push_back(std::move(root));
    return *_roots.back();
}

// Skips roots marked destroyed but not yet freed, so the result can be shorter than RootCount().
std::vector<Node*> Scene::Roots() const {
    std::vector<Node*> out;
    for (const auto& r : _roots) {
        if (!r->IsDestroyed()) out.push_back(r.get());
    }
    return out;
}

Node& Scene::AdoptRoot(std::unique_ptr<Node> root) {
    root->_parent = nullptr;
    root->_scene = this;
    _roots.push_back(std::move(root));
    return *_roots.back();
}

std::unique_ptr<Node> Scene::DetachRoot(Node& root) {
    auto it = std::find_if(_roots.begin(), _roots.end(), [&](const auto& r) { return r.get() == &root; });
    // Null means the node is not a root here.
    if (it == _roots.end()) return nullptr;
    std::unique_ptr<Node> owned = std::move(*it);
    _roots.erase(it);
    return owned;
}

} // namespace Engine
