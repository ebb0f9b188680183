#include "game/battle/RestulItemPrefab.h"

#include "engine/object/Node.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "game/battle/BattleAssets.h"

#include <string>

namespace Varnel {

RestulItemPrefab& RestulItemPrefab::Build(Engine::Node& parent) {
    Engine::Node& root = parent.CreateChild("RestulItemPrefab", Engine::ETransformKind::Rect);
    root.SetSizeDelta(Engine::Vec2{170.0f, 200.0f});
    auto& frame = root.AddComponent<Engine::ImageView>();
    frame.SetColor(Engine::Color{46, 38, 64, 255});
    frame.SetRaycastTarget(false);
    Engine::Node& picture = root.CreateChild("itemImg");
    picture.Place(Engine::Vec2{0.5f, 1.0f}, Engine::Vec2{0.5f, 1.0f}, Engine::Vec2{140.0f, 140.0f},
                  Engine::Vec2{0.0f, -10.0f});
    auto& prefab = root.AddComponent<RestulItemPrefab>();
    prefab.itemImg = &picture.AddComponent<Engine::ImageView>();
    prefab.itemImg->SetRaycastTarget(false);
    Engine::Node& count = root.CreateChild("itemcount");
    count.Place(Engine::Vec2{0.5f, 0.0f}, Engine::Vec2{0.5f, 0.0f}, Engine::Vec2{170.0f, 50.0f},
                Engine::Vec2{0.0f, 4.0f});
    prefab.itemcount = &count.AddComponent<Engine::Text>("", 36.0f);
    prefab.itemcount->SetAlignment(Engine::EHAlign::Center, Engine::EVAlign::Middle);
    return prefab;
}

void RestulItemPrefab::Init() {
    if (_initialised) return;
    _initialised = true;
    Subscriptions().Add(ItemInfo.SubscribeSkipCurrent(
        [this](const std::shared_ptr<ItemTable::Data>& item) { Show(item); }));
}

void RestulItemPrefab::SetData(const std::shared_ptr<ItemTable::Data>& item) {
    ItemInfo.SetValue(item);
}

void RestulItemPrefab::Show(const std::shared_ptr<ItemTable::Data>& item) {
    if (!item) return;
    if (itemcount != nullptr) {
        itemcount->GetNode().SetActive(item->invenID == 0);
        itemcount->SetText(std::to_string(item->getItemCount));
    }
    if (itemImg != nullptr) {
        itemImg->SetPreserveAspect(true);
        if (auto sprite = BattleAssets::GetImage(*item)) {
            itemImg->SetSprite(*sprite);
        } else {
            itemImg->ClearSprite();
        }
    }
}

} // namespace Varnel
