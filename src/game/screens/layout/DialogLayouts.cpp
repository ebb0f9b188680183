/*
 * Assembles the popups' node trees and gives each screen component the pointers it works with. The
 * message boxes share Popup and MainText for the backdrop, card and text; the toast and the
 * tutorial lay out their own nodes and have no backdrop. No builder calls Init, so the screens
 * still have to be initialised afterwards, and the toast's text is found only then, by
 * ToastUI::Init.
 */
#include "game/screens/layout/DialogLayouts.h"

#include "engine/ui/Button.h"
#include "engine/ui/CutoutOverlay.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIElement.h"
#include "game/screens/MessageBox.h"
#include "game/screens/ToastUI.h"
#include "game/screens/TutorialUI.h"
#include "game/screens/layout/UISkin.h"

namespace Varnel::UI::Layout {

namespace {

using namespace Varnel::UI::Skin;
using Engine::Node;

constexpr const char* kCategory = "SceneMain";

// A hidden full-screen popup element with a dimmed backdrop and a centred card.
Node& Popup(Node& canvas, const char* name, float cardHeight, Node*& card) {
    Node& popup = Full(canvas, name);
    popup.SetActive(false);
    auto& element = popup.AddComponent<Engine::UIElement>(name, kCategory);
    element.SetShowAnimation(Engine::EViewAnimation::Pop, 0.22f);
    element.SetHideAnimation(Engine::EViewAnimation::Fade, 0.15f);
    // The backdrop comes before the card, so the card lies over it. It also carries the
    // OnClickAction that UIBase::Init looks for; without it a tap beside the card would not close
    // the popup.
    Backdrop(popup);
    card = &Card(popup, {900, cardHeight});
    return popup;
}

// `bottomRoom` keeps the text clear of the buttons: they are 130 high and centred 110 above the
// card's bottom edge, so they reach up to 175, and the 190 passed by both boxes leaves 15 between.
Engine::Text& MainText(Node& card, float bottomRoom) {
    Node& text = card.CreateChild("MainText", Engine::ETransformKind::Rect);
    text.Stretch({60, bottomRoom}, {-60, -50});
    return Label(text, "", 50, kInk);
}

} // namespace

UI::MessageBox::MessageBox_OK& BuildMessageBoxOK(Node& canvas) {
    Node* card = nullptr;
    Node& popup = Popup(canvas, MessageBox::MessageBoxUtility::kOkElement, 560, card);
    auto& box = popup.AddComponent<MessageBox::MessageBox_OK>();
    box._mainText = &MainText(*card, 190);
    Node& ok = Centered(*card, "OK", {0.5f, 0.0f}, {420, 130}, {0, 110});
    box._okBtn = &MakeTermButton(ok, "Common_OK", kBlue);
    return box;
}

UI::MessageBox::MessageBox_YESNO& BuildMessageBoxYESNO(Node& canvas) {
    Node* card = nullptr;
    Node& popup = Popup(canvas, MessageBox::MessageBoxUtility::kYesNoElement, 560, card);
    auto& box = popup.AddComponent<MessageBox::MessageBox_YESNO>();
    box._mainText = &MainText(*card, 190);
    // Centres 200 either side of the middle with a width of 360 leave a gap of 40 between the
    // buttons and 70 to each edge of the 900 wide card.
    Node& no = Centered(*card, "NO", {0.5f, 0.0f}, {360, 130}, {-200, 110});
    box._noBtn = &MakeTermButton(no, "Common_No", kOrange);
    Node& yes = Centered(*card, "YES", {0.5f, 0.0f}, {360, 130}, {200, 110});
    box._yesBtn = &MakeTermButton(yes, "Common_Yes", kBlue);
    return box;
}

ToastUI& BuildToast(Node& canvas) {
    Node& toast = Centered(canvas, "Toast", {0.5f, 0.0f}, {860, 130}, {0, 420});
    toast.SetActive(false);
    auto& element = toast.AddComponent<Engine::UIElement>("Toast", kCategory);
    element.SetShowAnimation(Engine::EViewAnimation::Fade, 0.2f);
    element.SetHideAnimation(Engine::EViewAnimation::Fade, 0.35f);
    // Neither the panel nor the label takes raycasts, so a toast never blocks a touch on the
    // screen behind it.
    Panel(toast, Engine::Color::Rgb(0x1C1C28, 225)).SetRaycastTarget(false);
    Node& text = Full(toast, "Text");
    text.Stretch({36, 8}, {-36, -8});
    Label(text, "", 44, kLight);
    return toast.AddComponent<ToastUI>();
}

TutorialUI& BuildTutorial(Node& canvas) {
    Node& tutorial = Full(canvas, "Tutorial");
    tutorial.SetActive(false);
    // These constants are also what SetETutorial passes to hide the overlay at the end, so both
    // places must use the same pair.
    auto& element = tutorial.AddComponent<Engine::UIElement>(TutorialUI::kElement, TutorialUI::kCategory);
    element.SetShowAnimation(Engine::EViewAnimation::Fade, 0.3f);
    // The overlay is the whole screen, which takes the phone's aspect, so the dim reaches every edge and
    // the caption wraps within the screen's width.
    const Engine::Color dim = Engine::Color::Rgb(0x05060C, 185);
    Node& mask = Full(tutorial, "UnMask");
    auto& overlay = mask.AddComponent<Engine::CutoutOverlay>();
    overlay.SetColor(dim);
    overlay.SetCaptionStyle(50, kGold);
    Node& hand = Centered(tutorial, "TouchImg", {0.5f, 0.5f}, {120, 150});
    auto& handImage = hand.AddComponent<Engine::ImageView>();
    handImage.SetSprite(Hand());
    handImage.SetPreserveAspect(true);
    // The hand floats over the very thing to be touched, so it must let the touch through.
    handImage.SetRaycastTarget(false);
    auto& screen = tutorial.AddComponent<TutorialUI>();
    screen.unMask = &overlay;
    screen.touchImg = &hand;
    return screen;
}

} // namespace Varnel::UI::Layout
