// One entry of the battle's reward list: the item's picture, and for the gold entry (inventory id 0)
// the amount won.
#pragma once

#include "core/Observable.h"
#include "engine/object/Component.h"
#include "tables/ItemTable.h"

#include <memory>

namespace Engine {
class ImageView;
class Text;
}

namespace Varnel {

class RestulItemPrefab : public Engine::Component {
public:
    Core::Observable<std::shared_ptr<ItemTable::Data>> ItemInfo;
    int cnt = 0;
    Engine::ImageView* itemImg = nullptr;
    Engine::Text* itemcount = nullptr;

    void Init();
    void SetData(const std::shared_ptr<ItemTable::Data>& item);

    // The entry's look: a picture with the count under it; Init and SetData are up to the caller.
    static RestulItemPrefab& Build(Engine::Node& parent);

private:
    void Show(const std::shared_ptr<ItemTable::Data>& item);
    bool _initialised = false;
};

} // namespace Varnel
