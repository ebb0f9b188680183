/*
 * Implements the scene tree: ownership, lifetime and the transforms derived from it. A parent owns
 * its children through unique_ptr and a scene owns its roots, so moving a node means detaching
 * that pointer and adopting it elsewhere. Only a root stores its scene; other nodes climb to their
 * root for it. Changes that can affect whether components are live end in a Lifecycle refresh, and
 * destruction is queued with the runtime. Positions, sizes and matrices are computed from the
 * parent chain on every call, so nothing needs invalidating.
 */
#include "engine/object/Node.h"

#include "engine/object/IRuntime.h"
#include "engine/object/Lifecycle.h"
#include "engine/object/Scene.h"

#include <algorithm>
#include <atomic>

namespace Engine {

namespace {
// Starts at 1, so the first node does not get 0. Relaxed order is enough because the ids only have
// to be unique.
std::atomic<std::uint64_t> gNextNodeId{1};

struct ParentFrame {
    Vec2 size;
    Vec2 pivot;
};

// Without a parent, or under a point parent, the frame is zero-sized: all anchors then fall on the
// parent's origin and a rect's size is just its size delta.
ParentFrame FrameOf(const Node* parent) {
    if (parent == nullptr || !parent->IsRect()) return {};
    return {parent->RectSize(), parent->Pivot()};
}
} // namespace

// ---- NodeRef -------------------------------------------------------------------------------------------

NodeRef::NodeRef(Node* node) : _node(node) {
    if (node != nullptr) _alive = node->_alive;
}

Node* NodeRef::Get() const {
    // The expiry test comes first: once the node is freed its token is gone and _node must not be
    // read. A node marked destroyed but not yet freed also gives null.
    if (_node == nullptr || _alive.expired()) return nullptr;
    return _node->IsDestroyed() ? nullptr : _node;
}

// ---- construction and hierarchy ---------------------------------------------------------------------

Node::Node(std::string name, ETransformKind kind, Scene* scene, Node* parent)
    : _id(gNextNodeId.fetch_add(1, std::memory_order_relaxed)), _name(std::move(name)), _kind(kind),
      _scene(scene), _parent(parent) {}

Node::~Node() {
    // Children first, then components, so a component's destructor still finds its node whole.
    _children.clear();
    _components.clear();
}

bool Node::ActiveInHierarchy() const {
    for (const Node* n = this; n != nullptr; n = n->_parent) {
        if (!n->_activeSelf) return false;
    }
    return true;
}

void Node::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    Lifecycle::Refresh(*this);
}

Node& Node::Root() {
    Node* n = this;
    while (n->_parent != nullptr)
        n = n->_parent;
    return *n;
}

// Climbs to the root because _scene is null in every child.
Scene& Node::GetScene() const {
    const Node* n = this;
    while (n->_parent != nullptr)
        n = n->_parent;
    return *n->_scene;
}

// Non-owning pointers in sibling order, children already marked destroyed included.
std::vector<Node*> Node::Children() const {
    std::vector<Node*> out;
    out.reserve(_children.size());
    for (const auto& c : _children)
        out.push_back(c.get());
    return out;
}

Node& Node::CreateChild(std::string name) {
    return CreateChild(std::move(name), _kind);
}

Node& Node::CreateChild(std::string name, ETransformKind kind) {
    auto child = std::unique_ptr<Node>(new Node(std::move(name), kind, nullptr, this));
    if (kind == ETransformKind::Rect) {
        child->_sizeDelta = {100.0f, 100.0f};
    }
    _children.push_back(std::move(child));
    return *_children.back();
}

Node& Node::AdoptChild(std::unique_ptr<Node> child) {
    child->_parent = this;
    child->_scene = nullptr;
    _children.push_back(std::move(child));
    return *_children.back();
}

std::unique_ptr<Node> Node::DetachFromParent() {
    // A detached root keeps its old _scene, but a detached child has neither parent nor scene, so
    // GetScene() cannot be called on it until it is adopted.
    if (_parent == nullptr) return _scene->DetachRoot(*this);
    auto& siblings = _parent->_children;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& c) { return c.get() == this; });
    std::unique_ptr<Node> self = std::move(*it);
    siblings.erase(it);
    _parent = nullptr;
    return self;
}

bool Node::IsChildOf(const Node& ancestor) const {
    for (const Node* n = _parent; n != nullptr; n = n->_parent) {
        if (n == &ancestor) return true;
    }
    return false;
}

void Node::SetParent(Node* parent, bool keepWorldPosition) {
    // Null is let through for a node that is already a root, which moves it to the end of its
    // scene's roots.
    if (parent == _parent && parent != nullptr) return;
    // A node cannot go under itself or its own subtree.
    if (parent != nullptr && (parent == this || parent->IsChildOf(*this))) return;
    // The world matrix and scene are read before detaching, since both depend on the old parent
    // chain.
    const Affine world = WorldMatrix();
    Scene& scene = GetScene();
    std::unique_ptr<Node> self = DetachFromParent();
    if (parent != nullptr) {
        parent->AdoptChild(std::move(self));
    } else {
        _scene = &scene;
        scene.AdoptRoot(std::move(self));
    }
    // Only the position is restored; local rotation and scale stay as they were, so the node may
    // look turned or resized under its new parent.
    if (keepWorldPosition) {
        SetWorldPosition({world.tx, world.ty});
    }
    // The new parent may be inactive or in another scene, so the subtree's components may have to
    // wake, enable or disable.
    Lifecycle::Refresh(*this);
}

std::size_t Node::SiblingIndex() const {
    const auto& siblings = _parent != nullptr ? _parent->_children : GetScene()._roots;
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this) return i;
    }
    return 0;
}

void Node::SetSiblingIndex(std::size_t index) {
    auto& siblings = _parent != nullptr ? _parent->_children : GetScene()._roots;
    const std::size_t from = SiblingIndex();
    // The index is the final position, counted after removal. In A, B, C, D, moving A to 2 leaves
    // B, C, D and gives B, C, A, D. Too large an index means last.
    index = std::min(index, siblings.size() - 1);
    std::unique_ptr<Node> self = std::move(siblings[from]);
    siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(from));
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
}

void Node::SetAsLastSibling() {
    const auto& siblings = _parent != nullptr ? _parent->_children : GetScene()._roots;
    SetSiblingIndex(siblings.size() - 1);
}

Node* Node::Find(std::string_view path) const {
    const Node* current = this;
    while (!path.empty() && current != nullptr) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty parts are skipped, so "Tabs//Shop" equals "Tabs/Shop", and an empty path returns
        // this node.
        if (part.empty()) continue;
        const Node* next = nullptr;
        // The first living child of that name is taken with no backtracking: a later sibling of
        // the same name is not tried if the rest of the path fails.
        for (const auto& c : current->_children) {
            if (!c->_destroyed && c->_name == part) {
                next = c.get();
                break;
            }
        }
        current = next;
    }
    return const_cast<Node*>(current);
}

std::string Node::Path() const {
    std::string path = _name;
    for (const Node* n = _parent; n != nullptr; n = n->_parent)
        path = n->_name + "/" + path;
    return GetScene().Name() + "/" + path;
}

void Node::Destroy(double delaySeconds) {
    if (_destroyed) return;
    GetScene().Runtime().QueueDestroy(*this, delaySeconds);
}

void Node::DontDestroyOnLoad() {
    Node& root = Root();
    Scene& persistent = root.GetScene().Runtime().PersistentScene();
    // Already there: stopping keeps the root's place among its siblings.
    if (&root.GetScene() == &persistent) return;
    std::unique_ptr<Node> owned = root.GetScene().DetachRoot(root);
    root._scene = &persistent;
    persistent.AdoptRoot(std::move(owned));
    Lifecycle::Refresh(root);
}

void Node::Attach(std::unique_ptr<Component> component) {
    component->_node = this;
    Component& c = *component;
    _components.push_back(std::move(component));
    // The component is owned and knows its node before OnAdded runs, and OnAdded runs before the
    // refresh can wake it.
    c.OnAdded();
    Lifecycle::RefreshComponent(c);
}

void Node::DestroyComponent(Component& component) {
    if (&component.GetNode() != this || component._destroyed) return;
    GetScene().Runtime().QueueDestroy(component);
}

// ---- transform --------------------------------------------------------------------------------------

namespace {
// The point in parent space from which the anchored position is measured: the pivot's fraction of
// the way between the two anchors. For a 200x100 parent with a centred pivot, parentMin is (-100,
// -50); full-stretch anchors give (0, 0) for a centred pivot and (-100, -50) for pivot (0, 0).
Vec2 AnchorReference(const ParentFrame& frame, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot) {
    const Vec2 parentMin = -Scale(frame.pivot, frame.size);
    const Vec2 aMin = parentMin + Scale(anchorMin, frame.size);
    const Vec2 aMax = parentMin + Scale(anchorMax, frame.size);
    return aMin + Scale(aMax - aMin, pivot);
}
} // namespace

Vec2 Node::LocalPosition() const {
    if (!IsRect()) return _position;
    return AnchorReference(FrameOf(_parent), _anchorMin, _anchorMax, _pivot) + _anchoredPosition;
}

void Node::SetLocalPosition(Vec2 position) {
    if (!IsRect()) {
        _position = position;
        return;
    }
    // Inverse of LocalPosition(): anchors stay put and the anchored position absorbs the
    // difference, using the parent's size at this moment.
    _anchoredPosition = position - AnchorReference(FrameOf(_parent), _anchorMin, _anchorMax, _pivot);
}

Affine Node::LocalMatrix() const {
    return Affine::TRS(LocalPosition(), _rotation, _scale);
}

Affine Node::WorldMatrix() const {
    const Affine local = LocalMatrix();
    // The parent's matrix goes on the left, so a point passes through the local transform first.
    return _parent != nullptr ? _parent->WorldMatrix() * local : local;
}

Vec2 Node::WorldPosition() const {
    const Affine m = WorldMatrix();
    return {m.tx, m.ty};
}

void Node::SetWorldPosition(Vec2 position) {
    SetLocalPosition(_parent != nullptr ? _parent->WorldMatrix().Inverse().Apply(position) : position);
}

// Multiplies scales per axis and ignores rotation.
Vec2 Node::WorldScale() const {
    Vec2 s = _scale;
    for (const Node* n = _parent; n != nullptr; n = n->_parent)
        s = Scale(s, n->_scale);
    return s;
}

Vec2 Node::OffsetMin() const {
    return _anchoredPosition - Scale(_sizeDelta, _pivot);
}
Vec2 Node::OffsetMax() const {
    return _anchoredPosition + Scale(_sizeDelta, Vec2{1, 1} - _pivot);
}

// Moves the bottom-left corner and keeps the top-right one. With width 100, pivot 0.5 and position
// 0, moving the left offset from -50 to -30 gives width 80 and position 10, so the right offset
// stays 50.
void Node::SetOffsetMin(Vec2 v) {
    const Vec2 offset = v - OffsetMin();
    _sizeDelta -= offset;
    _anchoredPosition += Scale(offset, Vec2{1, 1} - _pivot);
}

// The mirror case: the shift is weighted by the pivot itself, which keeps OffsetMin() unchanged.
void Node::SetOffsetMax(Vec2 v) {
    const Vec2 offset = v - OffsetMax();
    _sizeDelta += offset;
    _anchoredPosition += Scale(offset, _pivot);
}

void Node::Stretch(Vec2 offsetMin, Vec2 offsetMax) {
    _anchorMin = {0, 0};
    _anchorMax = {1, 1};
    // Zeroed first so both offsets start at 0. Offsets (10, 10) and (-10, -10) then give a size
    // delta of (-20, -20), or 180x80 in a 200x100 parent.
    _sizeDelta = {0, 0};
    _anchoredPosition = {0, 0};
    SetOffsetMin(offsetMin);
    SetOffsetMax(offsetMax);
}

void Node::Place(Vec2 anchor, Vec2 size, Vec2 anchoredPosition) {
    // The anchor doubles as pivot: (1, 1) puts the node's top-right corner on the parent's.
    Place(anchor, anchor, size, anchoredPosition);
}

void Node::Place(Vec2 anchor, Vec2 pivot, Vec2 size, Vec2 anchoredPosition) {
    _anchorMin = anchor;
    _anchorMax = anchor;
    _pivot = pivot;
    _sizeDelta = size;
    _anchoredPosition = anchoredPosition;
}

Vec2 Node::RectSize() const {
    if (!IsRect()) return {};
    const ParentFrame frame = FrameOf(_parent);
    // With point anchors the first term is zero and the size delta is the size. Nothing is
    // clamped, so a stretched rect with large insets in a small parent can come out negative.
    return Scale(_anchorMax - _anchorMin, frame.size) + _sizeDelta;
}

Rect Node::LocalRect() const {
    const Vec2 size = RectSize();
    const Vec2 min = -Scale(_pivot, size);
    return {min.x, min.y, size.x, size.y};
}

std::array<Vec2, 4> Node::WorldCorners() const {
    const Rect r = LocalRect();
    const Affine m = WorldMatrix();
    return {m.Apply({r.x, r.y}), m.Apply({r.x, r.y + r.height}), m.Apply({r.x + r.width, r.y + r.height}),
            m.Apply({r.x + r.width, r.y})};
}

Rect Node::WorldRect() const {
    const auto corners = WorldCorners();
    Vec2 min = corners[0];
    Vec2 max = corners[0];
    // Rotation or negative scale can make any corner the extreme one, so all four are compared.
    for (const Vec2& c : corners) {
        min = {std::min(min.x, c.x), std::min(min.y, c.y)};
        max = {std::max(max.x, c.x), std::max(max.y, c.y)};
    }
    return Rect::FromCorners(min, max);
}

} // namespace Engine
