// A node of the scene tree: name, tag, active flag, a transform (a point with rotation and scale, or an
// anchored rectangle for UI), children and components. Nodes are made by their scene or parent and
// destroyed through Destroy(), which takes effect at the end of the frame.
#pragma once

#include "engine/object/Component.h"
#include "engine/render/Types.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Engine {

class Scene;

enum class ETransformKind : std::uint8_t {
    Point, // position, rotation and scale in the parent's space (battle field objects)
    Rect,  // an anchored rectangle in its parent's rectangle (UI)
};

// Whether a search looks into inactive nodes too.
enum class EFind : std::uint8_t { ActiveOnly, IncludeInactive };

// A weak reference: tells whether the node still exists (not destroyed) before it is used.
class NodeRef {
public:
    NodeRef() = default;
    NodeRef(Node* node); // NOLINT: a reference is made from a pointer freely
    Node* Get() const;
    explicit operator bool() const { return Get() != nullptr; }
    Node* operator->() const { return Get(); }

private:
    Node* _node = nullptr;
    std::weak_ptr<void> _alive;
};

class Node {
public:
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // ---- identity and state ------------------------------------------------------------------------
    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    const std::string& Tag() const { return _tag; }
    void SetTag(std::string tag) { _tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return _tag == tag; }

    bool ActiveSelf() const { return _activeSelf; }
    // Active itself and all its ancestors (regardless of whether its scene is loaded yet).
    bool ActiveInHierarchy() const;
    void SetActive(bool active);

    ETransformKind Kind() const { return _kind; }
    bool IsRect() const { return _kind == ETransformKind::Rect; }

    // ---- hierarchy ---------------------------------------------------------------------------------
    Node* Parent() const { return _parent; }
    Node& Root();
    Scene& GetScene() const;
    std::size_t ChildCount() const { return _children.size(); }
    Node& Child(std::size_t index) const { return *_children.at(index); }
    std::vector<Node*> Children() const;
    // A child of the same kind as this node, unless given.
    Node& CreateChild(std::string name);
    Node& CreateChild(std::string name, ETransformKind kind);
    // Moves this node under `parent` (null: to the root of its scene), last among the children. With
    // `keepWorldPosition` a point node keeps where it is on screen.
    void SetParent(Node* parent, bool keepWorldPosition = false);
    bool IsChildOf(const Node& ancestor) const;
    std::size_t SiblingIndex() const;
    void SetSiblingIndex(std::size_t index);
    void SetAsLastSibling();

    // A descendant by relative path of child names ("Tabs/Shop"), inactive ones included; null if absent.
    Node* Find(std::string_view path) const;
    // "SceneName/Root/Child/..." as Application::FindByPath reads it.
    std::string Path() const;

    // Destroyed at the end of this frame (after `delaySeconds`, when given), with its subtree.
    void Destroy(double delaySeconds = 0.0);
    bool IsDestroyed() const { return _destroyed; }

    // Moves this node's root into the scene that survives scene loads.
    void DontDestroyOnLoad();

    // ---- components --------------------------------------------------------------------------------
    template <typename T, typename... Args> T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& component = *owned;
        Attach(std::move(owned));
        return component;
    }
    template <typename T> T* GetComponent() const {
        for (const auto& c : _components) {
            if (c->_destroyed) continue;
            if (auto* typed = dynamic_cast<T*>(c.get())) return typed;
        }
        return nullptr;
    }
    template <typename T> std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (const auto& c : _components) {
            if (c->_destroyed) continue;
            if (auto* typed = dynamic_cast<T*>(c.get())) found.push_back(typed);
        }
        return found;
    }
    // This node and its descendants, depth first in hierarchy order.
    template <typename T> T* GetComponentInChildren(EFind find = EFind::ActiveOnly) const {
        T* result = nullptr;
        Walk(find, [&](const Node& node) {
            result = node.GetComponent<T>();
            return result == nullptr;
        });
        return result;
    }
    template <typename T> std::vector<T*> GetComponentsInChildren(EFind find = EFind::ActiveOnly) const {
        std::vector<T*> found;
        Walk(find, [&](const Node& node) {
            for (T* c : node.GetComponents<T>())
                found.push_back(c);
            return true;
        });
        return found;
    }
    // This node or its nearest ancestor that has one.
    template <typename T> T* GetComponentInParent() const {
        for (const Node* n = this; n != nullptr; n = n->_parent) {
            if (T* c = n->GetComponent<T>()) return c;
        }
        return nullptr;
    }
    std::size_t ComponentCount() const { return _components.size(); }
    // Destroys one component at the end of the frame.
    void DestroyComponent(Component& component);

    // Visits this node and its descendants depth first in hierarchy order; `fn(node)` returns false to
    // stop. With EFind::ActiveOnly an inactive node and its subtree are skipped.
    template <typename Fn> bool Walk(EFind find, Fn&& fn) const {
        if (find == EFind::ActiveOnly && !_activeSelf) return true;
        if (!fn(*this)) return false;
        for (std::size_t i = 0; i < _children.size(); ++i) {
            if (!_children[i]->Walk(find, fn)) return false;
        }
        return true;
    }

    // ---- transform (both kinds) --------------------------------------------------------------------
    // Position of the node's origin (a rect node's pivot) in its parent's space.
    Vec2 LocalPosition() const;
    void SetLocalPosition(Vec2 position);
    float LocalRotation() const { return _rotation; } // degrees, counter-clockwise
    void SetLocalRotation(float degrees) { _rotation = degrees; }
    Vec2 LocalScale() const { return _scale; }
    void SetLocalScale(Vec2 scale) { _scale = scale; }
    void SetLocalScale(float scale) { _scale = {scale, scale}; }

    Affine LocalMatrix() const;
    // Node space to world space: world units for the battle field, canvas pixels (y up) for UI.
    Affine WorldMatrix() const;
    Vec2 WorldPosition() const;
    void SetWorldPosition(Vec2 position);
    Vec2 WorldScale() const;

    // ---- anchored rectangle (rect nodes; a point node has a zero-size rectangle) ---------------------
    // Anchors and pivot are fractions of the parent's rectangle (0,0 bottom-left, 1,1 top-right).
    Vec2 AnchorMin() const { return _anchorMin; }
    Vec2 AnchorMax() const { return _anchorMax; }
    Vec2 Pivot() const { return _pivot; }
    Vec2 AnchoredPosition() const { return _anchoredPosition; }
    Vec2 SizeDelta() const { return _sizeDelta; }
    void SetAnchorMin(Vec2 v) { _anchorMin = v; }
    void SetAnchorMax(Vec2 v) { _anchorMax = v; }
    void SetAnchors(Vec2 min, Vec2 max) {
        _anchorMin = min;
        _anchorMax = max;
    }
    void SetPivot(Vec2 v) { _pivot = v; }
    void SetAnchoredPosition(Vec2 v) { _anchoredPosition = v; }
    void SetSizeDelta(Vec2 v) { _sizeDelta = v; }
    // Corners relative to the anchor corners: bottom-left and top-right.
    Vec2 OffsetMin() const;
    Vec2 OffsetMax() const;
    void SetOffsetMin(Vec2 v);
    void SetOffsetMax(Vec2 v);
    // Fills the parent's rectangle, inset by the offsets.
    void Stretch(Vec2 offsetMin = {}, Vec2 offsetMax = {});
    // Point anchors at `anchor` (pivot too, unless given), a fixed size and a position from that anchor.
    void Place(Vec2 anchor, Vec2 size, Vec2 anchoredPosition = {});
    void Place(Vec2 anchor, Vec2 pivot, Vec2 size, Vec2 anchoredPosition);

    // The size of the rectangle after anchoring.
    Vec2 RectSize() const;
    // The rectangle in the node's own space (its origin at the pivot).
    Rect LocalRect() const;
    // Corners in world space: bottom-left, top-left, top-right, bottom-right.
    std::array<Vec2, 4> WorldCorners() const;
    // The axis-aligned bounds of the world corners.
    Rect WorldRect() const;

    // Stable while the node exists; used by references and tests.
    std::uint64_t Id() const { return _id; }

private:
    friend class Scene;
    friend class Lifecycle;
    friend class NodeRef;

    Node(std::string name, ETransformKind kind, Scene* scene, Node* parent);
    void Attach(std::unique_ptr<Component> component);
    Node& AdoptChild(std::unique_ptr<Node> child);
    std::unique_ptr<Node> DetachFromParent();

    std::uint64_t _id;
    std::string _name;
    std::string _tag = "Untagged";
    ETransformKind _kind;
    bool _activeSelf = true;
    bool _destroyed = false;
    Scene* _scene; // for roots; children ask their root
    Node* _parent;
    std::vector<std::unique_ptr<Node>> _children;
    std::vector<std::unique_ptr<Component>> _components;
    std::shared_ptr<char> _alive = std::make_shared<char>(0);

    Vec2 _position; // point nodes
    float _rotation = 0.0f;
    Vec2 _scale{1.0f, 1.0f};
    Vec2 _anchorMin{0.5f, 0.5f};
    Vec2 _anchorMax{0.5f, 0.5f};
    Vec2 _pivot{0.5f, 0.5f};
    Vec2 _anchoredPosition;
    Vec2 _sizeDelta{100.0f, 100.0f};
};

// A weak reference to a component.
template <typename T> class ComponentRef {
public:
    ComponentRef() = default;
    ComponentRef(T* component) // NOLINT
        : _node(component ? &component->GetNode() : nullptr), _component(component) {}
    T* Get() const {
        Node* node = _node.Get();
        if (node == nullptr) return nullptr;
        // The component may have been removed from a living node.
        for (auto* c : node->template GetComponents<T>()) {
            if (c == _component) return _component;
        }
        return nullptr;
    }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Get(); }

private:
    NodeRef _node;
    T* _component = nullptr;
};

} // namespace Engine
