// The start scene: the night sky over the tower with the title, the sign-in buttons on the
// background, the login menu, the store prompt and the loading image.
#include "engine/object/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIElement.h"
#include "game/app/ApplicationCore.h"
#include "game/app/GameServices.h"
#include "game/app/LoginMenuUI.h"
#include "game/app/SceneStart.h"
#include "game/app/layout/GameLayouts.h"
#include "game/screens/layout/DialogLayouts.h"
#include "game/screens/layout/UISkin.h"
#include "game/state/GameDocument.h"

namespace Varnel::Layout {

namespace {

using namespace Varnel::UI::Skin;
using Engine::Color;
using Engine::Node;

// The second argument of the UIElement on both popups built here; the loading image passes a
// different one.
constexpr const char* kCategory = "SceneStart";

// The shadow repeats the title's text, size and box, moved 6 units right and 10 down. Change the
// text or size of one and the other must follow, or the shadow no longer fits the letters.
void BuildTitle(Node& parent) {
    Node& shadow = Centered(parent, "TitleShadow", {0.5f, 1.0f}, {1000, 190}, {6, -340});
    Label(shadow, "FLOORBREAKER", 132, Color::Rgb(0x0A0620));
    Node& title = Centered(parent, "Title", {0.5f, 1.0f}, {1000, 190}, {0, -330});
    Label(title, "FLOORBREAKER", 132, kGold);
    Node& subtitle = Centered(parent, "Subtitle", {0.5f, 1.0f}, {940, 90}, {0, -460});
    TermLabel(subtitle, "Start_Subtitle", 50, Color::Rgb(0xE8E0FF));
}

// Makes the part both popups share and returns the root node. The caller adds its card and its own
// component to that node, then fetches the UIElement placed here.
Node& StartPopup(Node& canvas, const char* name) {
    Node& popup = Full(canvas, name);
    // Starts hidden; nothing in this layout switches it on.
    popup.SetActive(false);
    auto& element = popup.AddComponent<Engine::UIElement>(name, kCategory);
    element.SetShowAnimation(Engine::EViewAnimation::Pop, 0.25f);
    element.SetHideAnimation(Engine::EViewAnimation::Fade, 0.15f);
    // A plain dim: nothing on the start scene is closed by tapping beside it.
    Node& dim = Full(popup, "Dim");
    dim.Stretch({-2000, -2000}, {2000, 2000});
    // Raycasts stay on for this image, unlike the decorative ones, so presses stop at the dim and
    // don't reach the buttons behind it.
    Fill(dim, kDim);
    return popup;
}

BackgroundUI& BuildBackground(Node& canvas, SceneStart& driver) {
    Node& background = Full(canvas, "Background");
    BuildNightSky(background);
    Node& tower = BuildTower(background, 820);
    tower.SetAnchoredPosition({0, -60});
    BuildTitle(background);
    auto& ui = background.AddComponent<BackgroundUI>();
    ui.sceneStart = &driver;
    Node& buttons = Full(background, "Buttons");
    ui.buttons = &buttons;
    Node& guest = Centered(buttons, "GuestBtn", {0.5f, 0.0f}, {640, 140}, {0, 330});
    ui.guestBtn = &MakeTermButton(guest, "Login_Guest", kOrange, 50);
    Node& google = Centered(buttons, "GoogleBtn", {0.5f, 0.0f}, {640, 140}, {0, 170});
    ui.googleBtn = &MakeTermButton(google, "Login_Google", kBlue, 50);
    Node& version = Box(background, "Version", 760, 1860, 300, 50);
    Label(version, "v" + GameDocument::Instance().ClientVersion, 32, Color::Rgb(0x9C93C9),
          Engine::EHAlign::Right);
    return ui;
}

Engine::UIElement& BuildLoginMenu(Node& canvas) {
    Node& popup = StartPopup(canvas, "LoginMenu");
    Node& card = Card(popup, {880, 760});
    // The margins keep the text centred: 40 + 800 + 40 fills the card's 880, as does 60 + 760 + 60
    // for the note.
    Node& heading = Box(card, "Heading", 40, 50, 800, 100);
    TermLabel(heading, "Login_Title", 64, kInk);
    Node& note = Box(card, "Note", 60, 160, 760, 150);
    TermLabel(note, "Login_Note", 40, Color::Rgb(0x6B5A48));
    auto& menu = popup.AddComponent<LoginMenuUI>();
    Node& google = Centered(card, "GoogleBtn", {0.5f, 0.0f}, {700, 140}, {0, 300});
    menu.googleBtn = &MakeTermButton(google, "Login_Google", kBlue, 50);
    Node& guest = Centered(card, "GuestBtn", {0.5f, 0.0f}, {700, 140}, {0, 130});
    menu.guestBtn = &MakeTermButton(guest, "Login_Guest", kOrange, 50);
    // StartPopup added this element to the same node, so the lookup finds it.
    return *popup.GetComponent<Engine::UIElement>();
}

Engine::UIElement& BuildGoMarket(Node& canvas) {
    Node& popup = StartPopup(canvas, "GoMarket");
    // The login menu's size: it can be up underneath, and no edge of it should show.
    Node& card = Card(popup, {880, 760});
    Node& heading = Box(card, "Heading", 40, 50, 800, 100);
    TermLabel(heading, "Update_Title", 64, kInk);
    Node& message = Box(card, "Message", 60, 190, 760, 280);
    TermLabel(message, "Update_Msg", 44, Color::Rgb(0x6B5A48));
    auto& prompt = popup.AddComponent<GoMarketUI>();
    Node& market = Centered(card, "MarketBtn", {0.5f, 0.0f}, {640, 140}, {0, 130});
    prompt.marketBtn = &MakeTermButton(market, "Update_Btn", kGreen, 52);
    return *popup.GetComponent<Engine::UIElement>();
}

} // namespace

void BuildSceneStart(Engine::Scene& scene, GameServices& services) {
    scene.CreateRoot("ApplicationCore").AddComponent<ApplicationCore>();
    Node& canvas = scene.CreateRoot("MasterCanvas", Engine::ETransformKind::Rect);
    canvas.AddComponent<Engine::Canvas>();
    // The driver comes last, so every object of the scene has started before its start step runs.
    Node& driverNode = scene.CreateRoot("SceneStart");
    auto& driver = driverNode.AddComponent<SceneStart>();
    driver.packDirectory = services.packDirectory;
    driver.packReads = services.packReads;
    auto& background = BuildBackground(canvas, driver);
    background.loginMenu = &BuildLoginMenu(canvas);
    background.goMarket = &BuildGoMarket(canvas);
    BuildLoadingImage(canvas, /*shown=*/true);
    // Why a sign-in or the first load failed, and the Retry while the server cannot be reached.
    UI::Layout::BuildMessageBoxOK(canvas);
    UI::Layout::BuildMessageBoxYESNO(canvas);
}

} // namespace Varnel::Layout
