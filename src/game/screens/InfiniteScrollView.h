// List adapters: a list of data objects behind the engine's recycling list (InfiniteScrollView, with
// snapping) or staggered grid (InfiniteGridScrollView). The widget asks for the view of each visible
// index; the adapter hands out a recycled view filled through IScrollViewItem. Without a widget on the
// same node every operation only edits the data.
#pragma once

#include "core/Subscription.h"
#include "engine/object/Component.h"
#include "engine/ui/RecyclingView.h"
#include "game/screens/IScrollViewItem.h"

#include <functional>
#include <vector>

namespace Varnel::UI::ScrollView {

// The view for `index`, or null when there is no data object there (shared by both adapters).
Engine::ListItem* ItemByIndex(Engine::RecyclingView& widget, const std::vector<ScrollData>& itemData,
                              int index);

class InfiniteScrollView : public Engine::Component {
public:
    using SnapHandler = std::function<void(Engine::RecyclingList& list, Engine::ListItem& item)>;

    std::vector<ScrollData> itemData;
    Engine::RecyclingList* listview = nullptr;
    SnapHandler SnapTargetChangedEventHandler;
    SnapHandler SnapTargetFinishedEventHandler;

    void Init();
    void ClearItemData();
    void AddItemData(ScrollData data);
    void RemoveItemData(const ScrollData& data);
    // Moves only to an index the list has (0 <= index < count).
    void MoveToIndex(int index);
    // The item nearest the snap point, as the list reports it (-1 without a list or items).
    int CurIndex() const;
    int MaxIndex() const;

private:
    void UpdateCount();
    Core::SubscriptionBag _listSubscriptions;
};

class InfiniteGridScrollView : public Engine::Component {
public:
    std::vector<ScrollData> itemData;
    Engine::StaggeredGrid* listview = nullptr;
    Engine::GridViewLayoutParam param;

    void Init(float itemsize, int colOrRowCount);
    void ClearItemData();
    void AddItemData(ScrollData data);
    void RemoveItemData(const ScrollData& data);
};

} // namespace Varnel::UI::ScrollView
