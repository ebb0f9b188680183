/*
 * Feeds recycling widgets from a vector of shared data objects. Init hands the widget a callback
 * that captures the adapter; the widget calls it with an index, and ItemByIndex turns that into a
 * filled view. Edits change the vector first and then report the new count, so the callback finds
 * the data the count promises.
 */
#include "game/screens/InfiniteScrollView.h"

#include "engine/object/Node.h"

#include <algorithm>

namespace Varnel::UI::ScrollView {

namespace {

constexpr float kGridPadding = 10.0f;
// The grid's count before any data arrives: the first ten cells may have nothing to show.
constexpr int kGridStartCount = 10;

} // namespace

// The index and data checks come before a view is requested, so none is taken for an empty place:
// with three entries, index 3 gives null.
Engine::ListItem* ItemByIndex(Engine::RecyclingView& widget, const std::vector<ScrollData>& itemData,
                              int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= itemData.size()) return nullptr;
    const ScrollData& data = itemData[static_cast<std::size_t>(index)];
    if (!data) return nullptr;
    Engine::ListItem* view = widget.NewListViewItem("");
    if (view == nullptr) return nullptr;
    auto* item = view->GetNode().GetComponent<IScrollViewItem>();
    // A view without the entry component is still returned, just not filled.
    if (item == nullptr) return view;
    // The flag lives on the view, so a recycled one skips Init and goes straight to SetData.
    if (!view->IsInitHandlerCalled()) {
        view->SetIsInitHandlerCalled(true);
        item->Init();
    }
    item->SetData(data);
    return view;
}

void InfiniteScrollView::Init() {
    // Drops the handlers of an earlier Init, which would otherwise stay connected beside the new
    // ones.
    _listSubscriptions.Clear();
    listview = GetNode().GetComponent<Engine::RecyclingList>();
    if (listview == nullptr) return;
    listview->InitListView(
        -1, [this](Engine::RecyclingList& list, int index) { return ItemByIndex(list, itemData, index); });
    // The public handler is looked up when the event fires, so it may be assigned or replaced
    // after Init.
    _listSubscriptions +=
        listview->OnSnapNearestChanged([this](Engine::RecyclingList& list, Engine::ListItem& item) {
            if (SnapTargetChangedEventHandler) SnapTargetChangedEventHandler(list, item);
        });
    _listSubscriptions +=
        listview->OnSnapItemFinished([this](Engine::RecyclingList& list, Engine::ListItem& item) {
            if (SnapTargetFinishedEventHandler) SnapTargetFinishedEventHandler(list, item);
        });
}

void InfiniteScrollView::UpdateCount() {
    if (listview != nullptr) listview->SetListItemCount(static_cast<int>(itemData.size()), /*resetPos=*/true);
}

void InfiniteScrollView::ClearItemData() {
    itemData.clear();
    UpdateCount();
}

void InfiniteScrollView::AddItemData(ScrollData data) {
    itemData.push_back(std::move(data));
    UpdateCount();
}

// Compares pointers, not contents, and erases the first match: removing A from A, B, A leaves B,
// A. The count is sent even when nothing matched, which also resets the position.
void InfiniteScrollView::RemoveItemData(const ScrollData& data) {
    const auto found = std::find(itemData.begin(), itemData.end(), data);
    if (found != itemData.end()) itemData.erase(found);
    UpdateCount();
}

void InfiniteScrollView::MoveToIndex(int index) {
    if (listview == nullptr) return;
    // Checked against the widget's own count, not the size of the data.
    if (index < 0 || index >= listview->ItemTotalCount()) return;
    listview->MovePanelToItemIndex(index, 0.0f);
}

int InfiniteScrollView::CurIndex() const {
    return listview != nullptr ? listview->CurSnapNearestItemIndex() : -1;
}

int InfiniteScrollView::MaxIndex() const {
    return listview != nullptr ? listview->ItemTotalCount() : 0;
}

void InfiniteGridScrollView::Init(float itemsize, int colOrRowCount) {
    listview = GetNode().GetComponent<Engine::StaggeredGrid>();
    if (listview == nullptr) return;
    param.padding1 = kGridPadding;
    param.padding2 = kGridPadding;
    param.columnOrRowCount = colOrRowCount;
    param.itemWidthOrHeight = itemsize;
    listview->InitListView(kGridStartCount, param, [this](Engine::StaggeredGrid& grid, int index) {
        return ItemByIndex(grid, itemData, index);
    });
}

void InfiniteGridScrollView::ClearItemData() {
    itemData.clear();
    if (listview != nullptr) listview->SetListItemCount(0, /*resetPos=*/true);
}

// Unlike the list, the grid keeps its scroll position when entries are added or removed; clearing
// resets it.
void InfiniteGridScrollView::AddItemData(ScrollData data) {
    itemData.push_back(std::move(data));
    if (listview != nullptr)
        listview->SetListItemCount(static_cast<int>(itemData.size()), /*resetPos=*/false);
}

void InfiniteGridScrollView::RemoveItemData(const ScrollData& data) {
    const auto found = std::find(itemData.begin(), itemData.end(), data);
    if (found != itemData.end()) itemData.erase(found);
    if (listview != nullptr)
        listview->SetListItemCount(static_cast<int>(itemData.size()), /*resetPos=*/false);
}

} // namespace Varnel::UI::ScrollView
