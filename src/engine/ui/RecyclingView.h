// Recycling scroll views: a list (RecyclingList) and a staggered grid (StaggeredGrid) that create item
// views only for what is in sight, ask the owner for the view of each index through a callback, and
// hand views that scroll away back to a pool for reuse. Scrolling follows a drag with inertia and an
// elastic edge; a press that does not move the drag threshold still reaches the item (a click).
//
// Item views are built by templates: a function that fills a new rect node (set its size there). The
// callback gets a view with NewListViewItem(templateName), binds it and returns it, or returns null when
// there is no item at that index (which ends a list whose count is not known, -1).
#pragma once

#include "core/Signal.h"
#include "engine/input/PointerEvents.h"
#include "engine/object/Component.h"
#include "engine/object/Node.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class RecyclingView;

// Sits on the root node of every item view.
class ListItem : public Component {
public:
    ~ListItem() override;
    int ItemIndex() const { return _itemIndex; }
    const std::string& TemplateName() const { return _templateName; }
    // Set by the owner the first time it initialises this view; kept when the view is recycled.
    bool IsInitHandlerCalled() const { return _initHandlerCalled; }
    void SetIsInitHandlerCalled(bool called) { _initHandlerCalled = called; }
    RecyclingView* ParentView() const { return _parent; }

private:
    friend class RecyclingView;
    int _itemIndex = -1;
    std::string _templateName;
    bool _initHandlerCalled = false;
    RecyclingView* _parent = nullptr;
};

using ItemTemplate = std::function<void(Node& root)>;

class RecyclingView : public Component,
                      public IInitializePotentialDragHandler,
                      public IBeginDragHandler,
                      public IDragHandler,
                      public IEndDragHandler,
                      public IScrollHandler {
public:
    ~RecyclingView() override;
    // An empty name is the default template.
    void AddTemplate(std::string name, ItemTemplate build);
    // A view from the pool of that template, or a newly built one; null for an unknown template.
    ListItem* NewListViewItem(std::string_view templateName = {});

    // The item count; -1 while it is not known (the end is where the callback first gives no view).
    int ItemTotalCount() const { return _count; }
    // Rebinds what is shown on the next frame; with `resetPos` the view goes back to its start.
    void SetListItemCount(int count, bool resetPos = true);
    // Asks the callback again for every shown index (on the next frame).
    void RefreshAllShownItems() { _rebind = true; }
    // Brings the shown items up to date now instead of at the end of the frame.
    void UpdateNow();

    std::vector<ListItem*> ShownItems() const;
    ListItem* ShownItemByIndex(int index) const;

    // Distance scrolled from the start, in pixels along the scrolling axis.
    float ScrollPosition() const { return _scroll; }
    // Clamped to the scroll range.
    void SetScrollPosition(float position);
    // The range the view rests in; a drag may pull past it elastically.
    virtual float MinScroll() const { return 0.0f; }
    virtual float MaxScroll() const;
    bool IsDragging() const { return _dragging; }
    Node& Content() const { return *_content; }

    void SetSpacing(float spacing) { _spacing = spacing; }
    void SetPadding(float start, float end) {
        _paddingStart = start;
        _paddingEnd = end;
    }

    void OnInitializePotentialDrag(PointerEventData& data) override;
    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;
    void OnScroll(PointerEventData& data) override;

protected:
    // Where an item goes in the content: along the axis from the start, across from the side.
    struct Slot {
        float main = 0.0f;
        float mainSize = 0.0f;
        float cross = 0.0f;
        float crossSize = 0.0f;
    };

    void OnAdded() override;
    void OnEnable() override { _rebind = true; }
    void LateUpdate() override;

    void InitView(int count, std::function<ListItem*(int)> getItem);
    virtual bool Vertical() const { return true; }
    // Lays out indices [0, count) given the known main-axis sizes; returns the content's length.
    virtual float ComputeLayout(int count, std::vector<Slot>& slots) = 0;
    // Called after each frame's scrolling and placement (snapping hooks in here).
    virtual void AfterScroll(float dt) {}
    float ViewLength() const;
    float CrossLength() const;
    float ItemMainSize(int index) const;
    float DefaultItemSize() const;
    float Spacing() const { return _spacing; }
    float PaddingStart() const { return _paddingStart; }
    float PaddingEnd() const { return _paddingEnd; }
    const std::vector<Slot>& Slots() const { return _slots; }
    // Stops coasting and any tween of the scroll position.
    void StopMovement() { _velocity = 0.0f; }
    float Velocity() const { return _velocity; }
    float ContentLength() const { return _contentLength; }
    // Sets the scroll position directly (no clamping), for subclasses that animate it.
    void MoveScroll(float position) { _scroll = position; }

private:
    struct Template {
        ItemTemplate build;
        Vec2 size;
        std::vector<ListItem*> pool;
    };
    friend class ListItem;
    void Recycle(ListItem& item);
    // An item view destroyed from outside leaves the shown list and its pool.
    void Forget(ListItem& item);
    void UpdateShown();
    void Place(ListItem& item, const Slot& slot);
    float Along(Vec2 v) const { return Vertical() ? v.y : -v.x; }

    Node* _content = nullptr;
    std::map<std::string, Template, std::less<>> _templates;
    std::function<ListItem*(int)> _getItem;
    std::vector<ListItem*> _shown;
    std::vector<float> _sizes;
    std::vector<Slot> _slots;
    int _count = 0;
    int _built = 0;
    float _scroll = 0.0f;
    float _velocity = 0.0f;
    float _spacing = 10.0f;
    float _paddingStart = 0.0f;
    float _paddingEnd = 0.0f;
    bool _dragging = false;
    bool _rebind = true;
    float _contentLength = 0.0f;
};

// A vertical or horizontal list with optional snapping of the item nearest the view's centre.
class RecyclingList : public RecyclingView {
public:
    using GetItemByIndex = std::function<ListItem*(RecyclingList& list, int index)>;
    using SnapListener = std::function<void(RecyclingList& list, ListItem& item)>;

    void SetVertical(bool vertical) { _vertical = vertical; }
    void InitListView(int itemTotalCount, GetItemByIndex getItem);

    // Scrolls so that the item's start sits `offset` pixels from the view's start.
    void MovePanelToItemIndex(int index, float offset);

    void SetSnapEnabled(bool enabled) { _snap = enabled; }
    bool SnapEnabled() const { return _snap; }
    // The index of the item whose centre is nearest the view's centre (-1 with no items).
    int CurSnapNearestItemIndex() const { return _nearest; }
    [[nodiscard]] Core::Subscription OnSnapNearestChanged(SnapListener listener);
    [[nodiscard]] Core::Subscription OnSnapItemFinished(SnapListener listener);

    float MinScroll() const override;
    float MaxScroll() const override;

protected:
    bool Vertical() const override { return _vertical; }
    float ComputeLayout(int count, std::vector<Slot>& slots) override;
    void AfterScroll(float dt) override;
    void OnBeginDrag(PointerEventData& data) override;

private:
    bool _vertical = true;
    bool _snap = false;
    bool _settled = true;
    int _nearest = -1;
    Core::Signal<RecyclingList*, ListItem*> _nearestChanged;
    Core::Signal<RecyclingList*, ListItem*> _snapFinished;
};

// Layout of a staggered grid: columns across a vertical view, each item placed in the shortest column.
struct GridViewLayoutParam {
    float padding1 = 10.0f; // space before the first column
    float padding2 = 10.0f; // space after the last column
    int columnOrRowCount = 2;
    float itemWidthOrHeight = 200.0f;
};

class StaggeredGrid : public RecyclingView {
public:
    using GetItemByIndex = std::function<ListItem*(StaggeredGrid& grid, int index)>;

    void InitListView(int itemTotalCount, const GridViewLayoutParam& param, GetItemByIndex getItem);
    const GridViewLayoutParam& LayoutParam() const { return _param; }

protected:
    float ComputeLayout(int count, std::vector<Slot>& slots) override;

private:
    GridViewLayoutParam _param;
};

} // namespace Engine
