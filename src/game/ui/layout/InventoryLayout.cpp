// The inventory panel (a 5 x 4 grid of cells, the tutorial's drag hint, the drag ghost) and the item
// detail popup.
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIElement.h"
#include "game/ui/ItemInfoUI.h"
#include "game/ui/ItemView.h"
#include "game/ui/layout/MainLayouts.h"
#include "game/ui/layout/MainSkin.h"

#include <fmt/format.h>

namespace Varnel::UI::Layout {

using namespace Skin;

namespace {

constexpr float kCell = 170.0f;
constexpr float kGap = 12.0f;

} // namespace

ItemView& BuildItemPanel(Engine::Node& panel, Engine::Node& canvas) {
    PanelCard(panel, Engine::Color{20, 27, 54, 255});
    auto& view = panel.AddComponent<ItemView>();
    TermBox(panel, "Title", 40, 12, 1000, 70, "UI_Title_Item", 46, kGold);

    const float gridWidth = kInventoryColumns * kCell + (kInventoryColumns - 1) * kGap;
    const float gridHeight = kInventoryRows * kCell + (kInventoryRows - 1) * kGap;
    Engine::Node& grid = Box(panel, "Grid", 0, 90, gridWidth, gridHeight);
    grid.Place({0.5f, 1}, {0.5f, 1}, {gridWidth, gridHeight}, {0, -90});

    Engine::Node& ghostNode = Box(canvas, "DragGhost", 0, 0, kCell, kCell);
    auto& ghost = ghostNode.AddComponent<DragObj>();
    ghost.itemImg = &Picture(ghostNode, "Icon", 0, 0, kCell, kCell);
    ghost.itemImg->SetAlpha(0.85f);
    ghostNode.SetActive(false);

    for (int i = 0; i < kInventorySlots; ++i) {
        ItemSlot& slot = ItemCell(grid, fmt::format("Slot{:02}", i), kCell);
        const int row = i / kInventoryColumns;
        const int column = i % kInventoryColumns;
        slot.GetNode().Place({0, 1}, {0, 1}, {kCell, kCell},
                             {column * (kCell + kGap), -(row * (kCell + kGap))});
        slot.copyObj = &ghost;
        slot.itemView = &view;
        view.slots.push_back(&slot);
    }

    // The tutorial's hole over the third and fourth cells: a new player's worn sword and armour lead the
    // grid, and the two spare starter swords come next. The grid puts the hint 480 above its parent's
    // centre, so the parent sits that far below the middle of those cells.
    Engine::Node& anchor = Box(grid, "TutorialAnchor", 0, 0, 0, 0);
    anchor.Place({0, 1}, {0.5f, 0.5f}, {0, 0}, {3 * kCell + 2.5f * kGap, -(kCell * 0.5f + 480.0f)});
    Engine::Node& hint = Box(anchor, "TutorialRect", 0, 0, 450, 200);
    hint.Place({0.5f, 0.5f}, {450, 200}, {0, 480});
    view.tutorialItemSlotSize = &hint;
    return view;
}

ItemInfoUI& BuildItemInfo(Engine::Node& canvas) {
    Engine::Node& card = PopupCard(canvas, ItemInfoUI::kElement, {860, 1180}, "UI_Title_Detail");
    Engine::Node& root = *card.Parent();
    auto& info = root.AddComponent<ItemInfoUI>();

    Engine::Node& frame = Box(card, "Frame", 250, 120, 360, 360);
    Panel(frame, kWell);
    info.itemImg = &Picture(frame, "Icon", 30, 30, 300, 300);
    info.gradeTxt = &TextBox(frame, "Grade", 14, 8, 90, 90, "", 72, kGold, Engine::EHAlign::Left);
    info.mainText = &TextBox(card, "Stats", 60, 510, 740, 220, "", 52, kLight);
    info.equipBtn = &TermButton(card, "Equip", 60, 800, 350, 130, "UI_Btn_Equip", kBlue, 48);
    info.sellBtn = &TermButton(card, "Sell", 450, 800, 350, 130, "UI_Btn_Sell", kRed, 48);
    // The caption carries the price, so the detail writes it.
    Engine::Node& combine = Box(card, "Combine", 60, 960, 740, 130);
    info.combineBtn = &MakeButton(combine, "", kGreen, 44);
    if (Engine::Node* caption = combine.Find("Text")) info.combineTxt = caption->GetComponent<Engine::Text>();
    return info;
}

} // namespace Varnel::UI::Layout
