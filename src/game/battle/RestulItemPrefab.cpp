/*
 * Builds one card of the reward list and fills it. Build makes the nodes and hands the component
 * its picture and label; Init subscribes Show to ItemInfo. SetData only sets ItemInfo, so drawing
 * happens through that subscription, and an item set before Init is not drawn by it.
 */
#include "game/battle/RestulItemPrefab.h"

#include "engine/object/Node.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "game/battle/BattleAssets.h"
#include "game/screens/layout/UISkin.h"

#include <string>

namespace Varnel {

namespace Skin = UI::Skin;

void RestulItemPrefab::Build(Engine::Node& root) {
    root.SetName("RestulItemPrefab");
    root.SetSizeDelta(Engine::Vec2{200.0f, 230.0f});
    Engine::Node& card = Skin::Centered(root, "Card", {0.5f, 0.5f}, {190.0f, 220.0f});
    Skin::Panel(card, Engine::Color::Rgb(0x3A3163)).SetRaycastTarget(false);
    Engine::Node& picture = Skin::Centered(card, "itemImg", {0.5f, 1.0f}, {150.0f, 150.0f}, {0.0f, -88.0f});
    auto& prefab = root.AddComponent<RestulItemPrefab>();
    prefab.itemImg = &picture.AddComponent<Engine::ImageView>();
    prefab.itemImg->SetRaycastTarget(false);
    Engine::Node& count = Skin::Centered(card, "itemcount", {0.5f, 0.0f}, {186.0f, 54.0f}, {0.0f, 34.0f});
    prefab.itemcount = &Skin::Label(count, "", 40.0f, Skin::kGold);
}

void RestulItemPrefab::Init() {
    // A second subscription would run Show twice for each item.
    if (_initialised) return;
    _initialised = true;
    Subscriptions().Add(
        ItemInfo.SubscribeSkipCurrent([this](const std::shared_ptr<ItemTable::Data>& item) { Show(item); }));
}

void RestulItemPrefab::SetData(const UI::ScrollView::ScrollData& item) {
    // The cast checks nothing at run time: list data of another type would be undefined behaviour.
    ItemInfo.SetValue(std::static_pointer_cast<ItemTable::Data>(item));
}

void RestulItemPrefab::Show(const std::shared_ptr<ItemTable::Data>& item) {
    if (!item) return;
    if (itemcount != nullptr) {
        // Set both ways, so a card that goes from an owned item to gold shows its count again.
        itemcount->GetNode().SetActive(item->invenID == 0);
        itemcount->SetText(std::to_string(item->getItemCount));
    }
    if (itemImg != nullptr) {
        itemImg->SetPreserveAspect(true);
        if (auto sprite = BattleAssets::GetImage(*item)) {
            itemImg->SetSprite(*sprite);
        } else {
            // Otherwise the card would keep the picture of the item it showed before.
            itemImg->ClearSprite();
        }
    }
}

} // namespace Varnel
