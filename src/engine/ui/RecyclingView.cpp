/*
 * Maps a scroll offset onto a small set of live item views standing for a longer run of indices.
 * Input handlers only record offset, speed and drag state; LateUpdate then coasts or springs back,
 * lets AfterScroll adjust the offset, and runs UpdateShown. That step gets slots from the
 * subclass's ComputeLayout, pools the views that left the window, asks the owner's callback for
 * the missing ones and places them. Count changes and refreshes take effect at the next update,
 * through _rebind. The component must be on a node, with its templates added, before the callback
 * can obtain views from NewListViewItem.
 */
#include "engine/ui/RecyclingView.h"

#include "engine/object/IRuntime.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ImageView.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {
// Coasting loses this share of its speed per second after a flick.
constexpr float kDecelerationRate = 0.135f;
// How fast an overscrolled view springs back, and a snap settles (per second, exponential).
constexpr float kSpringRate = 12.0f;
constexpr float kSnapRate = 10.0f;
// Below this speed (pixels per second) coasting ends and snapping may begin.
constexpr float kRestSpeed = 60.0f;
// How many views a list keeps at most, so a callback that keeps giving views cannot run away.
constexpr int kMaxUnboundedItems = 100000;

// Exponential decay keeps the motion independent of the frame rate: at rate 12 and dt 1/60 a
// distance of 100 shrinks to about 82. Within half a pixel it returns the target itself, which
// lets AfterScroll test for arrival with ==.
float Approach(float value, float target, float rate, float dt) {
    const float next = target + (value - target) * std::exp(-rate * dt);
    return std::fabs(next - target) < 0.5f ? target : next;
}
} // namespace

// ---- set-up and pool -----------------------------------------------------------------------------------

ListItem::~ListItem() {
    if (_parent != nullptr) _parent->Forget(*this);
}

RecyclingView::~RecyclingView() {
    // An item view may outlive this component, and its destructor calls Forget through _parent, so
    // the pointer is cleared in shown and pooled views alike.
    for (ListItem* item : _shown)
        item->_parent = nullptr;
    for (auto& [name, t] : _templates) {
        for (ListItem* item : t.pool)
            item->_parent = nullptr;
    }
}

void RecyclingView::Forget(ListItem& item) {
    std::erase(_shown, &item);
    for (auto& [name, t] : _templates)
        std::erase(t.pool, &item);
}

void RecyclingView::OnAdded() {
    Node& node = GetNode();
    if (node.GetComponent<RectMask>() == nullptr) node.AddComponent<RectMask>();
    // Empty parts of the view catch the pointer too, so a drag anywhere scrolls.
    if (node.GetComponent<Graphic>() == nullptr) node.AddComponent<ImageView>().SetColor(Color::Clear());
    // The content node has zero size and serves as a moving origin at the top left corner;
    // UpdateShown scrolls all items by shifting this one node.
    Node& content = node.CreateChild("Content", ETransformKind::Rect);
    content.Place({0, 1}, {0, 1}, {0, 0}, {0, 0});
    _content = &content;
}

void RecyclingView::AddTemplate(std::string name, ItemTemplate build) {
    // An empty function is ignored. Adding a name again replaces only the builder: views already
    // pooled under that name are still handed out first.
    if (!build) return;
    Template& t = _templates[std::move(name)];
    t.build = std::move(build);
}

ListItem* RecyclingView::NewListViewItem(std::string_view templateName) {
    auto it = _templates.find(templateName);
    if (it == _templates.end()) return nullptr;
    Template& t = it->second;
    if (!t.pool.empty()) {
        // A pooled view still carries what its last index put into it, so the callback has to bind
        // everything again.
        ListItem* item = t.pool.back();
        t.pool.pop_back();
        item->GetNode().SetActive(true);
        return item;
    }
    Node& root = _content->CreateChild(it->first.empty() ? "Item" : it->first, ETransformKind::Rect);
    root.Place({0, 1}, {0, 1}, {100, 100}, {0, 0});
    t.build(root);
    // Read after the builder ran, because the builder may replace the 100 by 100 set above.
    // DefaultItemSize uses it as the estimate for items not measured yet.
    t.size = root.RectSize();
    ListItem& item = root.AddComponent<ListItem>();
    item._templateName = it->first;
    item._parent = this;
    return &item;
}

void RecyclingView::Recycle(ListItem& item) {
    // Callers take the item out of _shown first. A view in both _shown and a pool could be handed
    // out for a second index while it still stands for the first.
    item._itemIndex = -1;
    item.GetNode().SetActive(false);
    auto it = _templates.find(item._templateName);
    if (it != _templates.end()) it->second.pool.push_back(&item);
}

void RecyclingView::InitView(int count, std::function<ListItem*(int)> getItem) {
    _getItem = std::move(getItem);
    SetListItemCount(count, true);
}

void RecyclingView::SetListItemCount(int count, bool resetPos) {
    // Any negative count becomes -1, the unknown count. Measured sizes are dropped as well, so
    // without resetPos the offset stays the same in pixels while items before the window count at
    // the default size until they are shown again.
    _count = count < 0 ? -1 : count;
    _built = 0;
    _sizes.clear();
    if (resetPos) {
        _scroll = 0.0f;
        _velocity = 0.0f;
    }
    _rebind = true;
}

std::vector<ListItem*> RecyclingView::ShownItems() const {
    std::vector<ListItem*> items = _shown;
    // _shown holds views in the order they were fetched: scrolling back appends lower indices at
    // its end.
    std::sort(items.begin(), items.end(),
              [](const ListItem* a, const ListItem* b) { return a->ItemIndex() < b->ItemIndex(); });
    return items;
}

ListItem* RecyclingView::ShownItemByIndex(int index) const {
    for (ListItem* item : _shown) {
        if (item->ItemIndex() == index) return item;
    }
    return nullptr;
}

// ---- geometry -------------------------------------------------------------------------------------------

float RecyclingView::ViewLength() const {
    const Vec2 size = GetNode().RectSize();
    return Vertical() ? size.y : size.x;
}

float RecyclingView::CrossLength() const {
    const Vec2 size = GetNode().RectSize();
    return Vertical() ? size.x : size.y;
}

float RecyclingView::DefaultItemSize() const {
    // Takes the first template in name order that has a positive size along the axis; until one
    // has been built, the estimate is 100.
    for (const auto& [name, t] : _templates) {
        const float size = Vertical() ? t.size.y : t.size.x;
        if (size > 0.0f) return size;
    }
    return 100.0f;
}

float RecyclingView::ItemMainSize(int index) const {
    // A stored 0 means not measured yet. Such items use the estimate, so later positions shift
    // once real sizes come in.
    if (index >= 0 && static_cast<std::size_t>(index) < _sizes.size() && _sizes[index] > 0.0f)
        return _sizes[index];
    return DefaultItemSize();
}

float RecyclingView::MaxScroll() const {
    // With an unknown count the range is one view longer, so scrolling can pass the last built
    // item and make UpdateShown ask for more. Content of 1500 in a view of 600 gives 900 when the
    // count is known and 1500 when it is not.
    if (_count < 0) return std::max(0.0f, _contentLength - ViewLength()) + ViewLength();
    return std::max(0.0f, _contentLength - ViewLength());
}

void RecyclingView::SetScrollPosition(float position) {
    // std::clamp requires its lower bound not to exceed the upper one; the inner max ensures that
    // whatever a subclass returns.
    _scroll = std::clamp(position, MinScroll(), std::max(MinScroll(), MaxScroll()));
    _velocity = 0.0f;
}

void RecyclingView::Place(ListItem& item, const Slot& slot) {
    Node& node = item.GetNode();
    node.SetAnchors({0, 1}, {0, 1});
    node.SetPivot({0, 1});
    if (Vertical()) {
        node.SetSizeDelta({slot.crossSize, slot.mainSize});
        // Slots count downwards from the top while y grows upwards, hence the minus sign.
        node.SetAnchoredPosition({slot.cross, -slot.main});
    } else {
        node.SetSizeDelta({slot.mainSize, slot.crossSize});
        node.SetAnchoredPosition({slot.main, -slot.cross});
    }
}

// ---- frame ----------------------------------------------------------------------------------------------

void RecyclingView::UpdateNow() {
    UpdateShown();
}

void RecyclingView::UpdateShown() {
    if (_content == nullptr) return;
    if (_rebind) {
        _rebind = false;
        const auto shown = _shown;
        // Shown views go to their pools before the callback is asked again, so a rebind can reuse
        // them instead of building new ones.
        _shown.clear();
        for (ListItem* item : shown)
            Recycle(*item);
    }
    if (!_getItem) return;

    const float view = ViewLength();
    // The layout needs sizes that are known only once views are fetched, so the steps repeat while
    // a measurement changes the layout. Three passes bound the work per update.
    for (int pass = 0; pass < 3; ++pass) {
        const int known = _count >= 0 ? _count : _built;
        if (static_cast<int>(_sizes.size()) < known) _sizes.resize(static_cast<std::size_t>(known), 0.0f);
        _contentLength = ComputeLayout(known, _slots);
        const float margin = DefaultItemSize() * 0.5f;
        // The window reaches half a default item past both edges: with items of 100, a view of 600
        // and an offset of 250 it spans 200 to 900. A slot that merely touches a limit is outside.
        const float windowStart = _scroll - margin;
        const float windowEnd = _scroll + view + margin;
        auto inWindow = [&](const Slot& s) {
            return s.main + s.mainSize > windowStart && s.main < windowEnd;
        };

        // Views that left the window (or the count) go back to their pools.
        for (std::size_t i = 0; i < _shown.size();) {
            const int index = _shown[i]->ItemIndex();
            if (index < 0 || index >= known || !inWindow(_slots[static_cast<std::size_t>(index)])) {
                ListItem* item = _shown[i];
                _shown.erase(_shown.begin() + static_cast<std::ptrdiff_t>(i));
                Recycle(*item);
            } else {
                ++i;
            }
        }

        bool resized = false;
        auto fetch = [&](int index) -> bool {
            ListItem* item = _getItem(index);
            if (item == nullptr) return false;
            item->_itemIndex = index;
            item->GetNode().SetActive(true);
            // The callback may return a view that is already listed; it then takes the new index
            // without being listed twice.
            if (std::find(_shown.begin(), _shown.end(), item) == _shown.end()) _shown.push_back(item);
            const Vec2 size = item->GetNode().RectSize();
            const float main = Vertical() ? size.y : size.x;
            if (static_cast<std::size_t>(index) >= _sizes.size())
                _sizes.resize(static_cast<std::size_t>(index) + 1, 0.0f);
            if (main > 0.0f && main != _sizes[static_cast<std::size_t>(index)]) {
                resized =
                    resized || _sizes[static_cast<std::size_t>(index)] != 0.0f || main != DefaultItemSize();
                _sizes[static_cast<std::size_t>(index)] = main;
            }
            return true;
        };

        for (int index = 0; index < known; ++index) {
            if (!inWindow(_slots[static_cast<std::size_t>(index)]) || ShownItemByIndex(index) != nullptr)
                continue;
            // With a known count, a null view just leaves its slot empty, and the index is asked
            // for again on later updates while it is in the window.
            fetch(index);
        }
        // A list of unknown length grows until the window is full or the callback has no more.
        if (_count < 0) {
            // Each new view is measured and laid out before the next is requested, since its end
            // decides whether the window is full. The first null turns _built into the final
            // count: views for 0 to 6 and null at 7 give a count of 7.
            while (_built < kMaxUnboundedItems) {
                const float end =
                    _slots.empty() ? PaddingStart() : _slots.back().main + _slots.back().mainSize;
                if (!_slots.empty() && end >= windowEnd) break;
                if (!fetch(_built)) {
                    _count = _built;
                    break;
                }
                ++_built;
                resized = true;
                _sizes.resize(static_cast<std::size_t>(_built), 0.0f);
                _contentLength = ComputeLayout(_built, _slots);
            }
        }
        if (!resized) break;
    }

    const int known = _count >= 0 ? _count : _built;
    // The last pass may have changed sizes or fixed the count, so the layout is redone before
    // views are placed.
    _contentLength = ComputeLayout(known, _slots);
    for (ListItem* item : _shown) {
        const int index = item->ItemIndex();
        if (index >= 0 && index < known) Place(*item, _slots[static_cast<std::size_t>(index)]);
    }
    _content->SetAnchoredPosition(Vertical() ? Vec2{0, _scroll} : Vec2{-_scroll, 0});
}

void RecyclingView::LateUpdate() {
    const float dt = Time::DeltaTime();
    if (!_dragging) {
        const float min = MinScroll();
        const float max = std::max(min, MaxScroll());
        if (_scroll < min || _scroll > max) {
            _velocity = 0.0f;
            _scroll = Approach(_scroll, std::clamp(_scroll, min, max), kSpringRate, dt);
        } else if (_velocity != 0.0f) {
            // Coasting may overshoot an edge by a tenth of the view, 60 pixels for a view of 600;
            // the branch above then springs it back on later frames.
            _scroll =
                std::clamp(_scroll + _velocity * dt, min - ViewLength() * 0.1f, max + ViewLength() * 0.1f);
            // The factor is the share of speed kept after one second: 1000 pixels per second fall
            // to 135. Raising it to dt gives the same slowdown at any frame rate.
            _velocity *= std::pow(kDecelerationRate, dt);
            if (std::fabs(_velocity) < kRestSpeed) _velocity = 0.0f;
        }
    }
    // Runs before UpdateShown, so it sees the slots of the previous layout, and an offset it
    // changes is already used for this frame's placement.
    AfterScroll(dt);
    UpdateShown();
}

// ---- input ----------------------------------------------------------------------------------------------

void RecyclingView::OnInitializePotentialDrag(PointerEventData&) {
    _velocity = 0.0f;
}

void RecyclingView::OnBeginDrag(PointerEventData&) {
    _dragging = true;
    _velocity = 0.0f;
}

void RecyclingView::OnDrag(PointerEventData& data) {
    // Along is positive towards the end of the content: a drag up in a vertical view, or to the
    // left in a horizontal one.
    float along = Along(data.delta);
    const float min = MinScroll();
    const float max = std::max(min, MaxScroll());
    // Past an edge the view follows the finger at half speed.
    if ((_scroll < min && along < 0.0f) || (_scroll > max && along > 0.0f)) along *= 0.5f;
    _scroll += along;
    const float dt = std::max(Time::DeltaTime(), 1e-4f);
    // Averaging with the previous speed evens out single jumps: from rest, two steps at 600 pixels
    // per second give 300, then 450. The floor on dt avoids dividing by zero.
    _velocity = 0.5f * _velocity + 0.5f * (along / dt);
}

void RecyclingView::OnEndDrag(PointerEventData&) {
    _dragging = false;
}

void RecyclingView::OnScroll(PointerEventData& data) {
    const float min = MinScroll();
    const float max = std::max(min, MaxScroll());
    // Unlike a drag, wheel input stops hard at the edges and leaves no speed behind.
    _scroll = std::clamp(_scroll - (Vertical() ? data.scrollDelta.y : -data.scrollDelta.x), min, max);
    _velocity = 0.0f;
}

// ---- list -----------------------------------------------------------------------------------------------

void RecyclingList::InitListView(int itemTotalCount, GetItemByIndex getItem) {
    if (!getItem) return;
    InitView(itemTotalCount,
             [this, getItem = std::move(getItem)](int index) { return getItem(*this, index); });
}

float RecyclingList::ComputeLayout(int count, std::vector<Slot>& slots) {
    slots.resize(static_cast<std::size_t>(std::max(0, count)));
    float at = PaddingStart();
    const float cross = CrossLength();
    for (int i = 0; i < count; ++i) {
        Slot& s = slots[static_cast<std::size_t>(i)];
        s.main = at;
        s.mainSize = ItemMainSize(i);
        s.cross = 0.0f;
        s.crossSize = cross;
        // Spacing goes between items only: three items of 100 with spacing 10 and no padding start
        // at 0, 110 and 220, and the length is 320.
        at += s.mainSize + (i + 1 < count ? Spacing() : 0.0f);
    }
    return at + PaddingEnd();
}

float RecyclingList::MinScroll() const {
    // A snapping list rests with its first item centred.
    if (!_snap || Slots().empty()) return 0.0f;
    const Slot& first = Slots().front();
    // Often negative: a first item of 100 at 0 in a view of 600 gives 50 - 300 = -250.
    return first.main + first.mainSize * 0.5f - ViewLength() * 0.5f;
}

float RecyclingList::MaxScroll() const {
    if (!_snap || Slots().empty()) return RecyclingView::MaxScroll();
    const Slot& last = Slots().back();
    return std::max(MinScroll(), last.main + last.mainSize * 0.5f - ViewLength() * 0.5f);
}

void RecyclingList::MovePanelToItemIndex(int index, float offset) {
    const int count = ItemTotalCount() >= 0 ? ItemTotalCount() : static_cast<int>(Slots().size());
    if (index < 0 || count <= 0) return;
    index = std::min(index, count - 1);
    // Brings the slots up to date before the target is read from them. With an unknown count, the
    // index was already limited to the items laid out so far.
    UpdateNow();
    float main = PaddingStart();
    if (static_cast<std::size_t>(index) < Slots().size())
        main = Slots()[static_cast<std::size_t>(index)].main;
    // An item starting at 550 with an offset of 20 gives a scroll position of 530, subject to the
    // clamp. Clearing _settled lets a snapping list move on to the nearest centre afterwards.
    SetScrollPosition(main - offset);
    _settled = false;
    UpdateNow();
}

void RecyclingList::OnBeginDrag(PointerEventData& data) {
    RecyclingView::OnBeginDrag(data);
    _settled = false;
}

void RecyclingList::AfterScroll(float dt) {
    const auto& slots = Slots();
    if (slots.empty()) {
        _nearest = -1;
        return;
    }
    const float centre = ScrollPosition() + ViewLength() * 0.5f;
    int nearest = 0;
    float best = std::fabs(slots[0].main + slots[0].mainSize * 0.5f - centre);
    for (std::size_t i = 1; i < slots.size(); ++i) {
        const float d = std::fabs(slots[i].main + slots[i].mainSize * 0.5f - centre);
        // The strict comparison keeps the lower index when two items are equally near.
        if (d < best) {
            best = d;
            nearest = static_cast<int>(i);
        }
    }
    if (nearest != _nearest) {
        _nearest = nearest;
        if (ListItem* item = ShownItemByIndex(nearest)) _nearestChanged.Emit(this, item);
    }
    // Snapping waits until the finger is up and coasting has slowed to kRestSpeed; _settled keeps
    // a finished snap from running and signalling again each frame.
    if (!_snap || IsDragging() || _settled || std::fabs(Velocity()) > kRestSpeed) return;
    StopMovement();
    const Slot& target = slots[static_cast<std::size_t>(nearest)];
    const float goal = target.main + target.mainSize * 0.5f - ViewLength() * 0.5f;
    const float next = Approach(ScrollPosition(), goal, kSnapRate, dt);
    MoveScroll(next);
    if (next == goal) {
        _settled = true;
        // Fetches and places views for the final offset first, so listeners get the item where it
        // comes to rest.
        UpdateNow();
        if (ListItem* item = ShownItemByIndex(nearest)) _snapFinished.Emit(this, item);
    }
}

// The signal carries pointers and the listener takes references; AfterScroll emits only with a
// non-null item, so the dereference holds.
Core::Subscription RecyclingList::OnSnapNearestChanged(SnapListener listener) {
    return _nearestChanged.Connect(
        [listener = std::move(listener)](RecyclingList* const& list, ListItem* const& item) {
            listener(*list, *item);
        });
}

Core::Subscription RecyclingList::OnSnapItemFinished(SnapListener listener) {
    return _snapFinished.Connect(
        [listener = std::move(listener)](RecyclingList* const& list, ListItem* const& item) {
            listener(*list, *item);
        });
}

// ---- staggered grid -------------------------------------------------------------------------------------

void StaggeredGrid::InitListView(int itemTotalCount, const GridViewLayoutParam& param,
                                 GetItemByIndex getItem) {
    if (!getItem) return;
    _param = param;
    // At least one column is kept, because the layout takes the minimum and maximum over the
    // columns.
    _param.columnOrRowCount = std::max(1, _param.columnOrRowCount);
    InitView(itemTotalCount,
             [this, getItem = std::move(getItem)](int index) { return getItem(*this, index); });
}

float StaggeredGrid::ComputeLayout(int count, std::vector<Slot>& slots) {
    const int columns = std::max(1, _param.columnOrRowCount);
    const float width = _param.itemWidthOrHeight;
    // Width left over is shared between the columns: 640 across with paddings of 10 and three
    // columns of 200 leaves 20, so the gap is 10 and columns start at 10, 220 and 430. When the
    // columns do not fit, the gap is 0.
    const float room =
        CrossLength() - _param.padding1 - _param.padding2 - width * static_cast<float>(columns);
    const float gap = columns > 1 ? std::max(0.0f, room / static_cast<float>(columns - 1)) : 0.0f;
    std::vector<float> heights(static_cast<std::size_t>(columns), PaddingStart());
    slots.resize(static_cast<std::size_t>(std::max(0, count)));
    for (int i = 0; i < count; ++i) {
        // The shortest column takes the next item; ties go to the leftmost.
        const auto column =
            static_cast<std::size_t>(std::min_element(heights.begin(), heights.end()) - heights.begin());
        Slot& s = slots[static_cast<std::size_t>(i)];
        s.main = heights[column];
        s.mainSize = ItemMainSize(i);
        s.cross = _param.padding1 + static_cast<float>(column) * (width + gap);
        s.crossSize = width;
        heights[column] += s.mainSize + Spacing();
    }
    // Each column height ends with one spacing too many, which is taken off here. Heights 100, 150
    // and 80 in two columns with spacing 10 and no padding bring the columns to 200 and 160, so
    // the length is 190.
    const float tallest = *std::max_element(heights.begin(), heights.end());
    return (count > 0 ? tallest - Spacing() : PaddingStart()) + PaddingEnd();
}

} // namespace Engine
