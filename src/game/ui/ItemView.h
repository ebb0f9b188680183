// The inventory tab: a fixed grid of cells showing the owned equipment, sorted, with rarity letters and
// gradients and marks for equipped and new items. A tap opens the item detail; pressing a cell picks its
// item up as a ghost that follows the finger, and releasing it on a matching item combines the two.
#pragma once

#include "core/Observable.h"
#include "engine/object/Component.h"
#include "engine/render/Types.h"
#include "game/screens/UIBase.h"
#include "tables/ItemTable.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace Engine {
class Camera;
class ColorGradient;
class ImageView;
class Node;
class Text;
struct PointerEventData;
} // namespace Engine

namespace Varnel {

class OnClickAction;
class ItemView;

using ItemRecord = std::shared_ptr<ItemTable::Data>;

// The drag ghost: one picture, shared by the cells of a grid, that follows the pointer while visible.
class DragObj : public Engine::Component {
public:
    Core::Observable<ItemRecord> ItemInfo;
    Engine::ImageView* itemImg = nullptr;
    Engine::Camera* uiCamera = nullptr;

protected:
    void Start() override;
    void Update() override;
};

class ItemSlot : public Engine::Component {
public:
    Core::Observable<ItemRecord> ItemInfo;
    Engine::ImageView* itemImage = nullptr;
    Engine::Text* levelTxt = nullptr;
    Engine::Text* equipTxt = nullptr;
    Engine::Text* gradeTxt = nullptr;
    Engine::ImageView* background = nullptr;
    Engine::Node* isNewImg = nullptr;
    Engine::ColorGradient* uiGradient = nullptr;
    OnClickAction* clickAction = nullptr;
    DragObj* copyObj = nullptr;
    ItemView* itemView = nullptr;

    void Init();
    void SetData(const ItemRecord& data);
    void OnClick(const Engine::PointerEventData& data);
    void OnDown(const Engine::PointerEventData& data);
    void OnUp(const Engine::PointerEventData& data);
    void SetGradient(Engine::Color color);

    // Letter and gradient colour of a rarity grade; nullopt for a grade outside 1..5.
    struct Rarity {
        std::string_view letter;
        Engine::Color color;
    };
    static std::optional<Rarity> RarityOf(int grade);
    // Whether dropping `dragged` on `target` combines them.
    static bool CanCombine(const ItemRecord& dragged, const ItemRecord& target);

private:
    void Draw(const ItemRecord& item);
};

class ItemView : public Engine::Component {
public:
    std::vector<ItemSlot*> slots;
    Engine::Node* tutorialItemSlotSize = nullptr;

    // Refills the grid from the owned items.
    void AddItems();
    // The owned equipment in display order.
    static std::vector<ItemRecord> SortedItems();

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    bool _started = false;
};

// A list entry showing one item (recycling lists).
class ItemPrefab : public Engine::Component {
public:
    Core::Observable<ItemRecord> ItemInfo;
    OnClickAction* _onClick = nullptr;
    Engine::ImageView* _itemImg = nullptr;
    Engine::Text* _temp = nullptr;

    void Init();
    void SetData(const ItemRecord& item);
    void OnClick(const Engine::PointerEventData& data);
};

// A screen that takes touch-start notices and ignores them.
class TouchAreaUI : public UIBase {
public:
    void Init() override;
};

} // namespace Varnel
