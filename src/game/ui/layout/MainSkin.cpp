/*
 * Builds the reusable pieces of the main screen: popup cards, panel backings, captions, pictures,
 * tab toggles and inventory cells. The small builders create a named child under the given parent,
 * dress it with the skin's helpers and return the new component, so the layouts can store it in a
 * screen's fields. PopupCard and ItemCell assemble larger pieces from those builders. Nothing is
 * kept here between calls; the node tree holds the result, and layouts later look up some children
 * by name.
 */
#include "game/ui/layout/MainSkin.h"

#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIElement.h"
#include "game/screens/OnClickAction.h"
#include "game/ui/ItemView.h"

namespace Varnel::UI::Layout {

using namespace Skin;

namespace {

// The UI element on a screen node, hidden until shown, popping in.
void PopupElement(Engine::Node& node, const std::string& element) {
    auto& ui = node.AddComponent<Engine::UIElement>(element, "SceneMain");
    ui.SetShowAnimation(Engine::EViewAnimation::Pop, 0.2f);
    ui.SetHideAnimation(Engine::EViewAnimation::Fade, 0.15f);
}

} // namespace

Engine::ImageView& Card(Engine::Node& node, Engine::Color color) {
    return Panel(node, color);
}

Engine::ImageView& PanelCard(Engine::Node& panel, Engine::Color color) {
    Engine::Node& backdrop = Full(panel, "Backdrop");
    // First among the siblings, so the backing stays behind the panel's content even when children
    // already exist.
    backdrop.SetSiblingIndex(0);
    return Panel(backdrop, color);
}

Engine::Node& PopupCard(Engine::Node& canvas, const std::string& element, Engine::Vec2 size,
                        const std::string& titleTerm) {
    Engine::Node& root = Full(canvas, element);
    root.SetActive(false);
    // The backdrop comes first: the screen base takes the first click catcher as its background.
    Backdrop(root);
    // The card must stay a direct child of the root: BuildItemInfo reaches the popup's root
    // through the card's parent to attach its screen component.
    Engine::Node& card = Centered(root, "Card", {0.5f, 0.5f}, size);
    Engine::Node& rim = Full(card, "Rim");
    // Negative insets grow the rim 6 units past each edge, so an 860 x 1180 card gets an 872 x
    // 1192 rim. It takes hits, which keeps taps on the card from reaching the closing backdrop.
    rim.Stretch({-6, -6}, {6, 6});
    Panel(rim, kCardEdge).SetRaycastTarget(true);
    Card(card);
    if (!titleTerm.empty()) TermBox(card, "Title", 40, 24, size.x - 80, 80, titleTerm, 54, kGold);
    PopupElement(root, element);
    return card;
}

Engine::Text& TextBox(Engine::Node& parent, std::string name, float x, float y, float w, float h,
                      std::string text, float size, Engine::Color color, Engine::EHAlign align) {
    Engine::Node& node = Box(parent, std::move(name), x, y, w, h);
    return Label(node, std::move(text), size, color, align);
}

Engine::Text& TermBox(Engine::Node& parent, std::string name, float x, float y, float w, float h,
                      std::string term, float size, Engine::Color color, Engine::EHAlign align) {
    Engine::Node& node = Box(parent, std::move(name), x, y, w, h);
    return TermLabel(node, std::move(term), size, color, align);
}

Engine::Button& TermButton(Engine::Node& parent, std::string name, float x, float y, float w, float h,
                           std::string term, Engine::Color color, float textSize) {
    Engine::Node& node = Box(parent, std::move(name), x, y, w, h);
    // An empty term is a caption the screen writes itself.
    if (term.empty()) return MakeButton(node, "", color, textSize);
    return MakeTermButton(node, std::move(term), color, textSize);
}

Engine::ImageView& Picture(Engine::Node& parent, std::string name, float x, float y, float w, float h) {
    Engine::Node& node = Box(parent, std::move(name), x, y, w, h);
    auto& image = node.AddComponent<Engine::ImageView>();
    image.SetPreserveAspect(true);
    image.SetRaycastTarget(false);
    return image;
}

Engine::Toggle& TermToggle(Engine::Node& parent, std::string name, std::string term, Engine::Color on,
                           float textSize) {
    // No position or size is set here; the parent has to lay the toggle out, as the tab row's
    // GridLayout does.
    Engine::Node& node = parent.CreateChild(std::move(name), Engine::ETransformKind::Rect);
    auto& face = Panel(node, kWell);
    Engine::Node& lit = Full(node, "On");
    lit.Stretch({6, 6}, {-6, -6});
    Panel(lit, on).SetRaycastTarget(false);
    // BuildMain finds this child by the name "Text" to move the caption under the icon; under
    // another name that step would be skipped silently.
    Engine::Node& text = Full(node, "Text");
    text.Stretch({8, 4}, {-8, -4});
    if (term.empty())
        Label(text, "", textSize, kLight);
    else
        TermLabel(text, std::move(term), textSize, kLight);
    auto& toggle = node.AddComponent<Engine::Toggle>();
    toggle.SetTargetGraphic(&face);
    toggle.SetCheckmark(&lit);
    return toggle;
}

ItemSlot& ItemCell(Engine::Node& parent, std::string name, float size) {
    Engine::Node& cell = parent.CreateChild(std::move(name), Engine::ETransformKind::Rect);
    cell.SetSizeDelta({size, size});
    auto& slot = cell.AddComponent<ItemSlot>();
    slot.background = &Panel(cell, kLight);
    // The gradient tints the cell's own face, white at the top to the rarity colour at the bottom.
    cell.AddComponent<Engine::ColorGradient>().SetDirection(Engine::EGradientDirection::TopToBottom);
    // The cells' click catchers are why BuildMain places an inert one first in the main screen.
    slot.clickAction = &cell.AddComponent<OnClickAction>();

    Engine::Node& well = Full(cell, "Well");
    well.Stretch({10, 10}, {-10, -10});
    Panel(well, Engine::Color{20, 27, 54, 150}).SetRaycastTarget(false);
    // The margins are 14% on each side: a cell of 170 gets a 122.4 icon starting at 23.8.
    slot.itemImage = &Picture(cell, "Icon", size * 0.14f, size * 0.14f, size * 0.72f, size * 0.72f);
    slot.gradeTxt = &TextBox(cell, "Grade", 12, 6, 50, 50, "", 40, kLight, Engine::EHAlign::Left);
    slot.levelTxt =
        &TextBox(cell, "Level", size - 92, size - 54, 82, 48, "", 36, kLight, Engine::EHAlign::Right);
    slot.equipTxt = &TextBox(cell, "Equip", size - 58, 6, 50, 50, "E", 38, kGold, Engine::EHAlign::Right);
    // Centred vertically near the right edge: in a cell of 170 it spans 136 to 160 across and 73
    // to 97 down.
    Engine::Node& isNew = Box(cell, "New", size - 34, size * 0.5f - 12, 24, 24);
    auto& dot = Fill(isNew, kRed);
    dot.SetSprite(SoftDot());
    dot.SetRaycastTarget(false);
    slot.isNewImg = &isNew;
    return slot;
}

} // namespace Varnel::UI::Layout
