// A scene: a named set of root nodes that is loaded and unloaded as one. Scenes are built by registered
// builder functions (see SceneManager) and become live when they are activated.
#pragma once

#include "engine/object/Node.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine {

class Application;
class IRuntime;

class Scene {
public:
    Scene(IRuntime& runtime, std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const { return _name; }
    // True once activated; until then its nodes exist but their components have not woken.
    bool IsLoaded() const { return _loaded; }
    IRuntime& Runtime() const { return _runtime; }
    Application& App() const;

    Node& CreateRoot(std::string name, ETransformKind kind = ETransformKind::Point);
    std::vector<Node*> Roots() const;
    std::size_t RootCount() const { return _roots.size(); }

    // Roots and their subtrees in hierarchy order.
    template <typename Fn> bool Walk(EFind find, Fn&& fn) const {
        for (std::size_t i = 0; i < _roots.size(); ++i) {
            if (!_roots[i]->Walk(find, fn)) return false;
        }
        return true;
    }

private:
    friend class Node;
    friend class Lifecycle;
    friend class SceneManager;

    Node& AdoptRoot(std::unique_ptr<Node> root);
    std::unique_ptr<Node> DetachRoot(Node& root);

    IRuntime& _runtime;
    std::string _name;
    bool _loaded = false;
    std::vector<std::unique_ptr<Node>> _roots;
};

} // namespace Engine
