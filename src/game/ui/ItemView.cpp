/*
 * Draws the inventory grid and handles tapping, dragging and dropping its items. ItemView sorts
 * the owned items and hands each cell a record or null, and a cell redraws through its ItemInfo
 * subscription. A press copies the cell's record into the shared DragObj, which follows the
 * pointer until the release hides it; that release also finds the cell under the pointer and
 * decides on a combine. No cell changes the inventory itself: the request goes out, and changes to
 * the owned items or to the worn weapon and armor refill the whole grid.
 */
#include "game/ui/ItemView.h"

#include "engine/input/EventSystem.h"
#include "engine/loop/Application.h"
#include "engine/object/Node.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "engine/ui/ViewManager.h"
#include "game/net/ItemCombine.h"
#include "game/screens/MessageBox.h"
#include "game/screens/OnClickAction.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "game/state/IGameShell.h"
#include "game/state/ItemTableGameRules.h"
#include "game/ui/ItemInfoUI.h"
#include "game/ui/UiImages.h"
#include "game/util/Utilize.h"

#include <algorithm>
#include <fmt/format.h>
#include <string>

namespace Varnel {

namespace {

constexpr const char* kItemInfo = "ItemInfo";
constexpr const char* kSceneMain = "SceneMain";

Engine::Color Rgb255(int r, int g, int b) {
    return Engine::Color{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                         static_cast<std::uint8_t>(b), 255};
}

// Null when the view is not found or its node carries no ItemInfoUI, so callers must test the
// result.
ItemInfoUI* ItemDetail() {
    auto* element = Engine::Views().FirstElement(kItemInfo, kSceneMain);
    return element != nullptr ? element->GetNode().GetComponent<ItemInfoUI>() : nullptr;
}

void SetShown(Engine::Text* text, bool shown) {
    if (text != nullptr) text->GetNode().SetActive(shown);
}

} // namespace

// ---- DragObj

void DragObj::Start() {
    auto& app = Engine::Application::Current();
    if (Engine::Node* camera = app.FindByName("UICamera", Engine::EFind::IncludeInactive))
        uiCamera = camera->GetComponent<Engine::Camera>();
    if (itemImg == nullptr) itemImg = GetNode().GetComponentInChildren<Engine::ImageView>();
    // Subscribe reports the current value as well, so a record that OnDown stored before this
    // Start ran still gets its picture.
    Subscriptions() += ItemInfo.Subscribe([this](const ItemRecord& item) {
        if (itemImg == nullptr) return;
        itemImg->SetPreserveAspect(true);
        if (item) itemImg->SetSprite(UiImages::GetImage(*item));
    });
}

void DragObj::Update() {
    const Engine::Vec2 pointer = Engine::Application::Current().Events().PointerPosition();
    // Turns the pointer into a 0..1 share of the screen and clamps it, so the ghost stops at the
    // edge: on a screen 1000 wide, x = 250 gives 0.25 and x = 1200 gives 1.0.
    const Engine::Vec2 viewport{std::clamp(pointer.x / Engine::Screen::Width(), 0.0f, 1.0f),
                                std::clamp(pointer.y / Engine::Screen::Height(), 0.0f, 1.0f)};
    // Without a UI camera the canvas's world points are screen points.
    const Engine::Vec2 world = uiCamera != nullptr ? uiCamera->ViewportToWorldPoint(viewport)
                                                   : Engine::Screen::ViewportToScreen(viewport);
    GetNode().SetWorldPosition(world);
}

// ---- ItemSlot

std::optional<ItemSlot::Rarity> ItemSlot::RarityOf(int grade) {
    switch (grade) {
    case 1:
        return Rarity{"D", Rgb255(200, 100, 100)};
    case 2:
        return Rarity{"C", Rgb255(200, 200, 100)};
    case 3:
        return Rarity{"B", Rgb255(100, 200, 100)};
    case 4:
        return Rarity{"A", Rgb255(100, 100, 200)};
    case 5:
        return Rarity{"S", Rgb255(200, 100, 100)};
    default:
        return std::nullopt;
    }
}

bool ItemSlot::CanCombine(const ItemRecord& dragged, const ItemRecord& target) {
    // The null tests come first so that callers may pass an empty cell's record. After them the
    // two must be different items with the same owned level, rarity grade and equipment type: two
    // +2 items of rarity 3 and one type combine, a +2 and a +3 do not.
    if (!dragged || !target) return false;
    // Dropping an item back on its own cell ends here, so a plain tap never starts a combine.
    if (dragged->invenID == target->invenID) return false;
    if (dragged->grade != target->grade) return false;
    if (!dragged->equipTable || !target->equipTable) return false;
    return dragged->equipTable->grade == target->equipTable->grade &&
           dragged->equipTable->type == target->equipTable->type;
}

void ItemSlot::Init() {
    uiGradient = GetNode().GetComponentInChildren<Engine::ColorGradient>(Engine::EFind::IncludeInactive);
    if (clickAction == nullptr) clickAction = GetNode().GetComponent<OnClickAction>();
    auto& subs = Subscriptions();
    if (clickAction != nullptr) {
        subs += clickAction->OnClickEventHandler.Connect(
            [this](const Engine::PointerEventData& d) { OnClick(d); });
        subs += clickAction->OnClickDownEventHandler.Connect(
            [this](const Engine::PointerEventData& d) { OnDown(d); });
        subs += clickAction->OnClickUpEventHandler.Connect(
            [this](const Engine::PointerEventData& d) { OnUp(d); });
    }
    if (itemView == nullptr) itemView = GetNode().GetComponentInParent<ItemView>();
    // Subscribed after the gradient is looked up, because the current value is delivered right
    // away and Draw needs uiGradient to colour the cell.
    subs += ItemInfo.Subscribe([this](const ItemRecord& item) { Draw(item); });
}

void ItemSlot::Draw(const ItemRecord& item) {
    if (itemImage != nullptr) itemImage->SetPreserveAspect(true);
    SetShown(levelTxt, item != nullptr);
    SetShown(gradeTxt, item != nullptr);
    // Switched off before the null test, so a cell that becomes empty does not keep the mark of
    // the item it held.
    if (isNewImg != nullptr) isNewImg->SetActive(false);
    if (!item) {
        SetShown(equipTxt, false);
        // Both gradient keys are then white, which removes the rarity colour of the previous item.
        SetGradient(Engine::Color::White());
        if (itemImage != nullptr) itemImage->SetSprite(UiImages::ItemsSprite("QuestionMark"));
        return;
    }
    if (itemImage != nullptr) itemImage->SetSprite(UiImages::GetImage(*item));
    if (levelTxt != nullptr) levelTxt->SetText(fmt::format("+{}", item->grade));
    SetShown(equipTxt, IsEquip(*item));
    if (isNewImg != nullptr) isNewImg->SetActive(item->isNew);
    if (!item->equipTable) return;
    if (const auto rarity = RarityOf(item->equipTable->grade)) {
        if (gradeTxt != nullptr) gradeTxt->SetText(std::string(rarity->letter));
        SetGradient(rarity->color);
    }
}

void ItemSlot::SetGradient(Engine::Color color) {
    if (uiGradient == nullptr) return;
    // The first key stays white and the second takes the rarity colour with its alpha forced to
    // 255, whatever alpha the caller passed.
    uiGradient->SetKeys(Engine::Color::White(), Engine::Color{color.r, color.g, color.b, 255});
}

void ItemSlot::SetData(const ItemRecord& data) {
    ItemInfo.SetValue(data);
    if (itemImage != nullptr) itemImage->SetPreserveAspect(true);
    SetShown(levelTxt, data != nullptr);
    if (!data) {
        SetShown(equipTxt, false);
        return;
    }
    if (itemImage != nullptr) itemImage->SetSprite(UiImages::GetImage(*data));
    if (levelTxt != nullptr) levelTxt->SetText(fmt::format("+{}", data->grade));
    // Written here as well as in Draw because the equipped state lives outside the record: after
    // an equip a cell can receive the same record again, and this label must follow IsEquip
    // whether or not the observable reports a change.
    SetShown(equipTxt, IsEquip(*data));
}

void ItemSlot::OnClick(const Engine::PointerEventData&) {
    const ItemRecord item = ItemInfo.Value();
    // Empty cells have nothing to show, and during the tutorial a tap must not open the detail;
    // pressing and dragging are not blocked by this test.
    if (!item || GameDocument::Instance().IsTutorial) return;
    if (auto* detail = ItemDetail()) detail->ItemInfo.SetValue(item);
    Engine::Views().Show(kItemInfo, kSceneMain, /*addToNavigationHistory=*/true, /*instant=*/false);
}

void ItemSlot::OnDown(const Engine::PointerEventData&) {
    const ItemRecord item = ItemInfo.Value();
    if (!item || copyObj == nullptr) return;
    // The ghost is moved and given its record while still hidden, so it does not appear first at
    // the place or with the picture of the previous drag.
    copyObj->GetNode().SetWorldPosition(GetNode().WorldPosition());
    copyObj->ItemInfo.SetValue(item);
    copyObj->GetNode().SetActive(true);
}

void ItemSlot::OnUp(const Engine::PointerEventData& data) {
    Engine::Node* under = Engine::Application::Current().Events().ObjectUnderPointer(data.position);
    // Searched upwards from the node that was hit, so a release over a cell's child, such as its
    // picture, still finds the cell. A release outside the grid leaves the target null, and
    // CanCombine then refuses.
    ItemSlot* target = under != nullptr ? under->GetComponentInParent<ItemSlot>() : nullptr;
    const ItemRecord source = ItemInfo.Value();
    const ItemRecord other = target != nullptr ? target->ItemInfo.Value() : nullptr;
    // CanCombine has to stay the first operand: it is false for a null source, and the short
    // circuit then keeps source->grade from being read.
    if (CanCombine(source, other) &&
        DataManager::Instance().USER.gold.Value() < ItemInfoUI::CombinePrice(source->grade)) {
        UI::MessageBox::MessageBoxUtility::ShowMessage_OK(Utilize::Instance().GetLocalization("Refused_Gold"),
                                                          [] {});
    } else if (CanCombine(source, other)) {
        Web::ItemCombine::SendPacket(source->invenID, other->invenID, [] {
            GameShell::Get()->PlaySound("SuccessUpgrade", 1.0f);
            // The tutorial step is reported from the reply callback, not when the request is sent.
            GameDocument::Instance().SetTutorialState(ETutorial::ItemCombine);
        });
    }
    // Reached on each path above, so the ghost disappears after a combine, a refusal or a release
    // over nothing.
    if (copyObj != nullptr) copyObj->GetNode().SetActive(false);
}

// ---- ItemView

std::vector<ItemRecord> ItemView::SortedItems() {
    std::vector<ItemRecord> items;
    for (const auto& entry : GameDocument::Instance().UserItems) {
        if (entry.value && entry.value->type == EItemType::Item) items.push_back(entry.value);
    }
    // An item without a table row counts as rarity 0 and therefore sorts behind rarities 1 to 5
    // among items with the same equipped state.
    const auto rarity = [](const ItemRecord& item) { return item->equipTable ? item->equipTable->grade : 0; };
    const auto kind = [](const ItemRecord& item) {
        return item->equipTable ? static_cast<int>(item->equipTable->type) : 0;
    };
    // Equipped items lead, then higher rarity, then lower type value, then higher owned level. An
    // equipped rarity 1 item thus precedes a loose rarity 5 one, and of two loose items equal in
    // rarity and type, +4 precedes +1. The stable sort keeps full ties in the order of UserItems,
    // so they do not swap places between refills.
    std::stable_sort(items.begin(), items.end(), [&](const ItemRecord& a, const ItemRecord& b) {
        const bool equipA = IsEquip(*a);
        const bool equipB = IsEquip(*b);
        if (equipA != equipB) return equipA;
        if (rarity(a) != rarity(b)) return rarity(a) > rarity(b);
        if (kind(a) != kind(b)) return kind(a) < kind(b);
        return a->grade > b->grade;
    });
    return items;
}

void ItemView::AddItems() {
    const auto items = SortedItems();
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // Cells past the end of the list get null and are cleared: with 20 cells and 3 items,
        // cells 3 to 19 are emptied, which also removes items that are no longer owned.
        if (slots[i] != nullptr) slots[i]->SetData(i < items.size() ? items[i] : nullptr);
    }
}

void ItemView::Start() {
    for (auto* slot : slots) {
        if (slot != nullptr) slot->Init();
    }
    AddItems();
    auto& subs = Subscriptions();
    subs += GameDocument::Instance().UserItems.SubscribeAdd([this](const auto&...) { AddItems(); });
    subs += GameDocument::Instance().UserItems.SubscribeRemove([this](const auto&...) { AddItems(); });
    // A combine replaces its kept source, and a new load resets the map; both change what is owned.
    subs += GameDocument::Instance().UserItems.SubscribeReplace([this](const auto&...) { AddItems(); });
    subs += GameDocument::Instance().UserItems.SubscribeReset([this](const auto&...) { AddItems(); });
    auto& user = DataManager::Instance().USER;
    // Equipping can change these two ids without touching UserItems, yet it alters both the order
    // and the equipped labels. The current values are skipped because the grid was filled just
    // above.
    subs += user.weapon.SubscribeSkipCurrent([this](const std::int64_t&) { AddItems(); });
    subs += user.armor.SubscribeSkipCurrent([this](const std::int64_t&) { AddItems(); });
    if (tutorialItemSlotSize != nullptr) {
        tutorialItemSlotSize->SetActive(false);
        if (GameDocument::Instance().IsTutorial) {
            tutorialItemSlotSize->SetActive(true);
            tutorialItemSlotSize->SetSizeDelta({450.0f, 200.0f});
            tutorialItemSlotSize->SetAnchoredPosition({0.0f, 480.0f});
        }
    }
    _started = true;
}

void ItemView::OnEnable() {
    // The first showing is drawn by Start, after the cells are set up.
    if (_started) AddItems();
}

void ItemView::OnDisable() {
    // The new marks are dropped when the tab closes, not when they are drawn, so they survive
    // refills while the player is still looking at the grid.
    for (const auto& entry : GameDocument::Instance().UserItems) {
        if (entry.value) entry.value->isNew = false;
    }
}

// ---- ItemPrefab

void ItemPrefab::Init() {
    if (_onClick == nullptr) _onClick = GetNode().GetComponent<OnClickAction>();
    auto& subs = Subscriptions();
    if (_onClick != nullptr)
        subs +=
            _onClick->OnClickEventHandler.Connect([this](const Engine::PointerEventData& d) { OnClick(d); });
    // Null is ignored, so the picture and number are written only for a real item.
    subs += ItemInfo.SubscribeSkipCurrent([this](const ItemRecord& item) {
        if (!item) return;
        if (_itemImg != nullptr) _itemImg->SetSprite(UiImages::GetImage(*item));
        if (_temp != nullptr) _temp->SetText(std::to_string(item->grade));
    });
    subs += Engine::Application::Current().Events().OnTouchStart([](const Engine::Vec2&) {});
}

void ItemPrefab::SetData(const ItemRecord& item) {
    // Records of a type other than Item are stored as null, the same filter that SortedItems
    // applies to the grid.
    ItemInfo.SetValue(item && item->type == EItemType::Item ? item : nullptr);
}

void ItemPrefab::OnClick(const Engine::PointerEventData&) {
    Engine::Views().Show(kItemInfo, kSceneMain, /*addToNavigationHistory=*/true, /*instant=*/false);
    if (auto* detail = ItemDetail()) detail->ItemInfo.SetValue(ItemInfo.Value());
}

// ---- TouchAreaUI

void TouchAreaUI::Init() {
    UIBase::Init();
    Subscriptions() += Engine::Application::Current().Events().OnTouchStart([](const Engine::Vec2&) {});
}

} // namespace Varnel
