// One entry of the battle's reward list: the item's picture, and for the gold entry (inventory id 0)
// the amount won.
#pragma once

#include "core/Observable.h"
#include "engine/object/Component.h"
#include "game/screens/IScrollViewItem.h"
#include "tables/ItemTable.h"

#include <memory>

namespace Engine {
class ImageView;
class Text;
} // namespace Engine

namespace Varnel {

class RestulItemPrefab : public Engine::Component, public UI::ScrollView::IScrollViewItem {
public:
    Core::Observable<std::shared_ptr<ItemTable::Data>> ItemInfo;
    int cnt = 0;
    Engine::ImageView* itemImg = nullptr;
    Engine::Text* itemcount = nullptr;

    void Init() override;
    // `item` is an ItemTable::Data.
    void SetData(const UI::ScrollView::ScrollData& item) override;

    // The entry's look on a list view's new root node: a card with the picture and the count under it.
    static void Build(Engine::Node& root);

private:
    void Show(const std::shared_ptr<ItemTable::Data>& item);
    bool _initialised = false;
};

} // namespace Varnel
