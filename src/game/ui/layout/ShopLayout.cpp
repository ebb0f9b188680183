// The shop panel (the grid of gold offers, the gold video and the draw) and its popups: the offer's
// confirmation, the draw's result, and the draw screen.
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/RecyclingView.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIElement.h"
#include "game/screens/InfiniteScrollView.h"
#include "game/screens/OnClickAction.h"
#include "game/ui/ShopView.h"
#include "game/ui/UiImages.h"
#include "game/ui/layout/MainLayouts.h"
#include "game/ui/layout/MainSkin.h"

namespace Varnel::UI::Layout {

using namespace Skin;

namespace {

// Builds the shop panel and its popups as node trees, then puts the component that runs each one
// on the tree. The panel and popup builders are given a parent node, create the visible parts, and
// return the component by reference. All but the draw screen's builder also store pointers to the
// parts that change later, so those nodes must live as long as the component that points at them.
// Texts with a term key are complete once built, while boxes built with an empty string wait for
// their component to fill them.
constexpr float kShopCell = 250.0f;

void BuildShopCell(Engine::Node& root) {
    // A cell is 240 wide and 250 high, and the positions below are fixed for that size: the price
    // strip runs from x 20 to 220 and ends at y 242.
    root.SetSizeDelta({kShopCell - 10.0f, kShopCell});
    auto& prefab = root.AddComponent<ShopPrefab>();
    prefab.background = &Panel(root, kBlue);
    prefab.clickAction = &root.AddComponent<OnClickAction>();
    prefab.shopImg = &Picture(root, "Icon", 45, 14, 150, 120);
    prefab.name = &TextBox(root, "Name", 6, 128, 228, 64, "", 24, kLight);
    Engine::Node& price = Box(root, "Price", 20, 192, 200, 50);
    // The strip is decoration only, so it must not catch taps meant for the cell's click action.
    Panel(price, Engine::Color{0, 0, 0, 90}).SetRaycastTarget(false);
    Engine::Node& diamond = Box(price, "Diamond", 10, 5, 40, 40);
    auto& icon = diamond.AddComponent<Engine::ImageView>();
    icon.SetSprite(UiImages::UiAtlasSprite("diamond"));
    icon.SetPreserveAspect(true);
    icon.SetRaycastTarget(false);
    prefab.diamondImg = &diamond;
    prefab.cost = &TextBox(price, "Cost", 52, 0, 140, 50, "", 34, kLight, Engine::EHAlign::Left);
}

} // namespace

ShopView& BuildShopPanel(Engine::Node& panel) {
    PanelCard(panel, Engine::Color{20, 27, 54, 255});
    auto& shop = panel.AddComponent<ShopView>();
    TermBox(panel, "Title", 40, 12, 1000, 70, "UI_Title_Shop", 46, kGold);

    Engine::Node& grid = Box(panel, "Grid", 20, 88, 1040, 530);
    // Clips cells that are scrolled past the grid's edge, which would otherwise draw over the
    // title and the buttons below.
    grid.AddComponent<Engine::RectMask>();
    auto& widget = grid.AddComponent<Engine::StaggeredGrid>();
    widget.SetSpacing(12);
    widget.AddTemplate("", BuildShopCell);
    shop.scrollView = &grid.AddComponent<ScrollView::InfiniteGridScrollView>();
    shop.rectTransform = &grid;

    shop.goldAds = &TermButton(panel, "GoldAds", 40, 650, 480, 170, "", kOrange, 40);
    // The caption's lower edge moves up 60 units to clear the hint, which starts at y 110 of 170.
    // If no "Text" child is found, goldAdsText is not assigned here.
    if (Engine::Node* text = shop.goldAds->GetNode().Find("Text")) {
        text->Stretch({20, 60}, {-20, -10});
        shop.goldAdsText = text->GetComponent<Engine::Text>();
    }
    TermBox(shop.goldAds->GetNode(), "Hint", 20, 110, 440, 50, "UI_Watch_Video", 30, kLight);

    shop.gachaBtn = &TermButton(panel, "Gacha", 560, 650, 480, 170, "UI_Btn_Draw", kPurple, 44);
    if (Engine::Node* text = shop.gachaBtn->GetNode().Find("Text")) text->Stretch({20, 60}, {-20, -10});
    // Centred under the caption: (480 - 180) / 2 = 150.
    Engine::Node& price = Box(shop.gachaBtn->GetNode(), "Price", 150, 108, 180, 50);
    auto& icon = Picture(price, "Diamond", 0, 4, 42, 42);
    icon.SetSprite(UiImages::UiAtlasSprite("diamond"));
    // The label comes from the constant and is written once. PlayerBot looks it up as Shop, Gacha,
    // Cost and reports a problem when a draw takes a different amount of diamonds.
    TextBox(price, "Cost", 48, 0, 132, 50, std::to_string(ShopView::kDrawPrice), 36, kLight,
            Engine::EHAlign::Left);
    return shop;
}

ShopDetailItem& BuildShopDetail(Engine::Node& canvas) {
    Engine::Node& card = PopupCard(canvas, ShopDetailItem::kElement, {820, 820}, "UI_Title_Buy");
    // The component sits on the card's parent, the popup's root, so it governs the whole popup and
    // not just the card. This relies on PopupCard returning a card that has a parent.
    Engine::Node& root = *card.Parent();
    auto& detail = root.AddComponent<ShopDetailItem>();
    Engine::Node& frame = Box(card, "Frame", 250, 120, 320, 300);
    Panel(frame, kWell);
    detail.itemImg = &Picture(frame, "Icon", 30, 30, 260, 240);
    detail.mainText = &TextBox(card, "Name", 40, 440, 740, 120, "", 50, kLight);
    detail.buyBtn = &TermButton(card, "Buy", 210, 620, 400, 140, "UI_Btn_Buy", kGreen, 50);
    return detail;
}

GachaResultUI& BuildGachaResult(Engine::Node& canvas) {
    Engine::Node& card = PopupCard(canvas, GachaResultUI::kElement, {820, 900}, "UI_Title_Gacha");
    Engine::Node& root = *card.Parent();
    auto& result = root.AddComponent<GachaResultUI>();
    Engine::Node& frame = Box(card, "Frame", 230, 130, 360, 360);
    Panel(frame, kWell);
    result.itemImg = &Picture(frame, "Icon", 30, 30, 300, 300);
    result.itemText = &TextBox(card, "Stats", 40, 520, 740, 200, "", 50, kLight);
    TermBox(card, "Hint", 40, 790, 740, 70, "UI_Tap_Close", 32, kMutedInk);
    return result;
}

// Unlike the other popups, this one hands its component no child pointers, and its element name is
// written here as a literal.
GachaUI& BuildGacha(Engine::Node& canvas) {
    Engine::Node& card = PopupCard(canvas, "Gacha", {820, 500}, "UI_Title_Gacha");
    Engine::Node& root = *card.Parent();
    TermBox(card, "Hint", 40, 180, 740, 200, "UI_Gacha_Hint", 40, kLight);
    return root.AddComponent<GachaUI>();
}

} // namespace Varnel::UI::Layout
