/*
 * Walks node trees to emit draw commands and to find the graphics under a point. Render clears the
 * list, draws the world items once per world camera, then draws each root canvas over them.
 * RaycastAll visits the same canvases in the same order and reverses what it gathers, so drawing
 * and hit testing have to agree on order, transforms and masks. Both walks carry the parent's
 * world matrix down instead of asking each node for its own.
 */
#include "engine/render/RenderSystem.h"

#include "engine/object/IRuntime.h"
#include "engine/object/Node.h"
#include "engine/render/Camera.h"
#include "engine/render/Drawable.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

#include <algorithm>

namespace Engine {

namespace {

// Covers this node's own groups only; CanvasDrawer multiplies in the ancestors' alpha. Two groups
// of 0.5 on one node give 0.25.
float GroupAlpha(const Node& node) {
    float alpha = 1.0f;
    for (CanvasGroup* group : node.GetComponents<CanvasGroup>()) {
        if (group->Enabled()) alpha *= group->Alpha();
    }
    return alpha;
}

// One enabled group that lets raycasts through is enough to make CanvasHitter skip the node and
// its whole subtree.
bool GroupBlocks(const Node& node) {
    for (CanvasGroup* group : node.GetComponents<CanvasGroup>()) {
        if (group->Enabled() && !group->BlocksRaycasts()) return false;
    }
    return true;
}

bool HasMask(const Node& node) {
    for (RectMask* mask : node.GetComponents<RectMask>()) {
        if (mask->Enabled()) return true;
    }
    return false;
}

// The scratch list is there only because DrawContext holds a reference to one; nothing is drawn
// into it.
Rect DeviceBounds(const Affine& toDevice, Rect local) {
    DrawList scratch;
    const DrawContext context{scratch, toDevice};
    return context.DeviceRect(local);
}

struct CanvasDrawer {
    DrawList& list;
    IRenderer* renderer;
    // Holds canvas world to device, despite the name: Render passes the y flip already combined
    // with the canvas's WorldToScreen.
    Affine screenToDevice;

    void Visit(const Node& node, const Affine& parentWorld, float parentAlpha) {
        if (!node.ActiveSelf() || node.IsDestroyed()) return;
        const Affine world = parentWorld * node.LocalMatrix();
        const float alpha = parentAlpha * GroupAlpha(node);
        const Affine toDevice = screenToDevice * world;
        // At zero alpha the walk still goes down, but the product stays zero, so the descendants
        // draw nothing either.
        if (alpha > 0.0f) {
            for (Drawable* drawable : node.GetComponents<Drawable>()) {
                if (!drawable->IsActiveAndEnabled()) continue;
                drawable->Draw(DrawContext{list, toDevice, alpha, renderer});
            }
        }
        const bool mask = HasMask(node);
        // Pushed after the node's own drawables, so a mask clips its descendants and not itself.
        if (mask) list.PushClip(DeviceBounds(toDevice, node.LocalRect()));
        for (std::size_t i = 0; i < node.ChildCount(); ++i) {
            const Node& child = node.Child(i);
            // A canvas below another canvas draws as part of it.
            Visit(child, world, alpha);
        }
        if (mask) list.PopClip();
    }
};

struct CanvasHitter {
    Vec2 devicePoint;
    Vec2 canvasPoint;
    Affine screenToDevice;
    std::vector<UiHit>& hits;
    // Device bounds of the masks on the ancestors of the node being visited; a point must lie in
    // all of them to hit.
    std::vector<Rect> clips;

    void Visit(Node& node, const Affine& parentWorld) {
        if (!node.ActiveSelf() || node.IsDestroyed()) return;
        // Group alpha plays no part here: a fully faded group still catches the pointer unless it
        // stops blocking raycasts.
        if (!GroupBlocks(node)) return;
        const Affine world = parentWorld * node.LocalMatrix();
        const bool clippedOut =
            std::any_of(clips.begin(), clips.end(), [&](const Rect& r) { return !r.Contains(devicePoint); });
        if (!clippedOut) {
            const Vec2 local = world.Inverse().Apply(canvasPoint);
            // Only this node's hit depends on its rectangle; children are visited regardless, as
            // they may extend beyond it.
            if (node.LocalRect().Contains(local)) {
                for (Graphic* graphic : node.GetComponents<Graphic>()) {
                    if (!graphic->IsActiveAndEnabled() || !graphic->RaycastTarget()) continue;
                    if (!graphic->IsRaycastLocationValid(local)) continue;
                    hits.push_back({&node, graphic});
                    // A node is reported at most once, with its first graphic that accepts the
                    // point.
                    break;
                }
            }
        }
        const bool mask = HasMask(node);
        if (mask) clips.push_back(DeviceBounds(screenToDevice * world, node.LocalRect()));
        for (std::size_t i = 0; i < node.ChildCount(); ++i)
            Visit(node.Child(i), world);
        if (mask) clips.pop_back();
    }
};

struct WorldItem {
    Drawable* drawable;
    Affine world;
};

void CollectWorld(const Node& node, const Affine& parentWorld, std::vector<WorldItem>& out) {
    if (!node.ActiveSelf() || node.IsDestroyed()) return;
    // Everything below a canvas is left to the canvas pass; without this it would be drawn by the
    // world cameras too.
    if (node.GetComponent<Canvas>() != nullptr) return;
    const Affine world = parentWorld * node.LocalMatrix();
    for (Drawable* drawable : node.GetComponents<Drawable>()) {
        if (drawable->IsActiveAndEnabled()) out.push_back({drawable, world});
    }
    for (std::size_t i = 0; i < node.ChildCount(); ++i)
        CollectWorld(node.Child(i), world, out);
}

// Visit applies the node's own LocalMatrix, so a walk must start from the parent's matrix or that
// transform would count twice.
Affine ParentWorld(const Node& node) {
    return node.Parent() != nullptr ? node.Parent()->WorldMatrix() : Affine{};
}

} // namespace

std::vector<Canvas*> RenderSystem::SortedCanvases() const {
    std::vector<Canvas*> canvases;
    for (Canvas* canvas : _app.FindComponentsOfType<Canvas>()) {
        if (!canvas->IsActiveAndEnabled()) continue;
        const Node* parent = canvas->GetNode().Parent();
        // The search starts at the parent so that the canvas doesn't find itself. A nested canvas
        // is skipped because its root's walk already reaches it.
        if (parent != nullptr && parent->GetComponentInParent<Canvas>() != nullptr) continue;
        canvases.push_back(canvas);
    }
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->SortOrder() < b->SortOrder(); });
    return canvases;
}

void RenderSystem::Render(DrawList& list, IRenderer* renderer) {
    std::vector<Camera*> cameras;
    for (Camera* camera : _app.FindComponentsOfType<Camera>()) {
        if (camera->IsActiveAndEnabled() && camera->RendersWorld()) cameras.push_back(camera);
    }
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->Depth() < b->Depth(); });
    // The list is cleared once, with the colour of the lowest-depth world camera; later cameras
    // draw over the earlier ones and their backgrounds go unused.
    list.Clear(cameras.empty() ? Color::Black() : cameras.front()->BackgroundColor());

    const Affine screenToDevice = Screen::ScreenToDeviceMap();
    if (!cameras.empty()) {
        std::vector<WorldItem> items;
        _app.WalkScenes(EFind::ActiveOnly, [&](const Node& node) {
            // CollectWorld recurses by itself, so it starts from roots only; starting at each
            // walked node would collect descendants repeatedly.
            if (node.Parent() == nullptr) CollectWorld(node, Affine{}, items);
            return true;
        });
        // Stability keeps hierarchy order among equal sorting orders.
        std::stable_sort(items.begin(), items.end(), [](const WorldItem& a, const WorldItem& b) {
            return a.drawable->SortingOrder() < b.drawable->SortingOrder();
        });
        for (Camera* camera : cameras) {
            const Affine view = screenToDevice * camera->WorldToScreenMatrix();
            for (const WorldItem& item : items)
                item.drawable->Draw(DrawContext{list, view * item.world, 1.0f, renderer});
        }
    }

    for (Canvas* canvas : SortedCanvases()) {
        // Fit comes before the canvas's matrices are read, here and in RaycastAll, so both work
        // from the fitted canvas.
        canvas->Fit();
        CanvasDrawer drawer{list, renderer, screenToDevice * canvas->WorldToScreen()};
        drawer.Visit(canvas->GetNode(), ParentWorld(canvas->GetNode()), 1.0f);
    }
}

std::vector<UiHit> RenderSystem::RaycastAll(Vec2 screenPoint) const {
    std::vector<UiHit> hits;
    for (Canvas* canvas : SortedCanvases()) {
        canvas->Fit();
        const Affine screenToDevice = Screen::ScreenToDeviceMap();
        CanvasHitter hitter{Screen::ScreenToDevice(screenPoint),
                            canvas->ScreenToWorldPoint(screenPoint),
                            screenToDevice * canvas->WorldToScreen(),
                            hits,
                            {}};
        hitter.Visit(canvas->GetNode(), ParentWorld(canvas->GetNode()));
    }
    // Hits were gathered in drawing order. If canvas A sorts below canvas B and B's child C is hit
    // as well, A, B, C becomes C, B, A.
    std::reverse(hits.begin(), hits.end());
    return hits;
}

} // namespace Engine
