// The main screen's frame: the header with the counters and buff badges, the content area with the five
// tab panels, the tab bar at the bottom, the infinity stop button and the damage number; the hero card
// over the battle field; and the whole set of screens under the main canvas.
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIElement.h"
#include "game/screens/OnClickAction.h"
#include "game/screens/TutorialUI.h"
#include "game/ui/HeroInfoUI.h"
#include "game/ui/ItemView.h"
#include "game/ui/MainUI.h"
#include "game/ui/StageView.h"
#include "game/ui/UiImages.h"
#include "game/ui/layout/MainLayouts.h"
#include "game/ui/layout/MainSkin.h"

#include <array>

namespace Varnel::UI::Layout {

using namespace Skin;

namespace {

constexpr float kHeaderHeight = 130.0f;
constexpr float kTabBarHeight = 120.0f;
// A tab's panel stands on the tab bar, this high; the battle field shows above it. The hero card stands
// on the tab bar too, under the panels, so it shows while every tab is closed.
constexpr float kPanelHeight = 840.0f;
constexpr float kHeroCardHeight = 250.0f;

struct Counter {
    Engine::Text* text = nullptr;
};

// `side` 0, 0.5 or 1: at the left, in the middle or at the right of the header, so wider screens spread
// the three counters instead of leaving a gap on the right.
Engine::Text& MakeCounter(Engine::Node& header, std::string name, float side, const char* icon,
                          Engine::Color tint) {
    Engine::Node& box = Box(header, std::move(name), 0, 28, 320, 76);
    box.Place({side, 1}, {side, 1}, {320, 76}, {24 * (1 - 2 * side), -28});
    Panel(box, Engine::Color{0, 0, 0, 110});
    auto& image = Picture(box, "Icon", 6, 6, 64, 64);
    image.SetSprite(UiImages::UiAtlasSprite(icon));
    image.SetColor(tint);
    return TextBox(box, "Value", 78, 4, 232, 68, "0", 44, kLight, Engine::EHAlign::Left);
}

Engine::Node& MakeBadge(Engine::Node& parent, std::string name, float x, const char* term,
                        Engine::Color color, Engine::Text*& timer) {
    // Wide enough for the longest label on one line ("공격력 x2", "Здоровье x2").
    Engine::Node& badge = Box(parent, std::move(name), x, kHeaderHeight + 14, 300, 64);
    Panel(badge, color);
    auto& label = TermBox(badge, "Label", 10, 2, 170, 60, term, 30, kLight);
    label.SetWrap(false);
    label.SetBestFit(22);
    timer = &TextBox(badge, "Timer", 176, 2, 116, 60, "00:00", 36, kLight);
    return badge;
}

// Between battles the field is empty: the first stage's scenery with the hero stands in for it, under
// the hero card and the main screen.
Engine::Node& BuildIdleBackdrop(Engine::Node& canvas) {
    Engine::Node& idle = Full(canvas, "IdleBackdrop");
    Engine::Node& sky = Full(idle, "Sky");
    static const Engine::Sprite kSky =
        VerticalGradient("DaySky", Engine::Color::Rgb(0x3D6C8F), Engine::Color::Rgb(0xA8D3DE));
    auto& skyImage = Fill(sky, Engine::Color::White());
    skyImage.SetSprite(kSky);
    skyImage.SetRaycastTarget(false);
    Engine::Node& picture = Full(idle, "Scenery");
    auto& scenery = Fill(picture, Engine::Color::White());
    scenery.SetRaycastTarget(false);
    scenery.SetSprite(UiImages::BackgroundSprite("stage1"));
    Engine::Node& heroNode = Centered(idle, "Hero", {0.5f, 1.0f}, {300, 340}, {0, -430});
    auto& heroImage = heroNode.AddComponent<Engine::ImageView>();
    heroImage.SetSprite(UiImages::ItemsSprite("hero"));
    heroImage.SetPreserveAspect(true);
    heroImage.SetRaycastTarget(false);
    return idle;
}

} // namespace

MainUI& BuildMain(Engine::Node& canvas) {
    Engine::Node& root = Full(canvas, MainUI::kElement);
    auto& element = root.AddComponent<Engine::UIElement>(MainUI::kElement, MainUI::kCategory);
    element.SetStartHidden(false);
    auto& main = root.AddComponent<MainUI>();
    // The main screen has no background tap of its own. An inert catcher (no graphic, never hit) comes
    // first, so the screen base does not take an inventory cell's relay for the background.
    Full(root, "Overlay").AddComponent<OnClickAction>();

    Engine::Node& background = Full(root, "Background");
    main.background = &background;

    Engine::Node& header = Box(background, "Header", 0, 0, 0, kHeaderHeight);
    header.SetAnchors({0, 1}, {1, 1});
    header.SetPivot({0.5f, 1});
    header.SetOffsetMin({0, -kHeaderHeight});
    header.SetOffsetMax({0, 0});
    Fill(header, Engine::Color{12, 16, 36, 215});
    main._goldText = &MakeCounter(header, "Gold", 0, "gold", kLight);
    main._diamondText = &MakeCounter(header, "Diamond", 0.5f, "diamond", kLight);
    main._ticketText = &MakeCounter(header, "Ticket", 1, "ticket", kLight);
    auto& heroHeader = header.AddComponent<MainHeroInfoUI>();
    heroHeader._goldText = main._goldText;
    heroHeader._diamondText = main._diamondText;
#ifndef NDEBUG
    // A debug aid: reports a stage clear. Laid out only in debug builds, and kept hidden.
    Engine::Node& test = Box(header, "TestClear", 1000, 40, 60, 50);
    heroHeader._testBtn = &MakeButton(test, "T", kPurple, 30);
    test.SetActive(false);
#endif

    main.atkTimerObj = &MakeBadge(background, "AtkBuff", 24, "UI_Buff_Atk", kRed, main.atkTimer);
    main.hpTimerObj = &MakeBadge(background, "HpBuff", 340, "UI_Buff_Hp", kGreen, main.hpTimer);

    Engine::Node& panels = Full(background, "Panels");
    panels.SetAnchors({0, 0}, {1, 0});
    panels.SetOffsetMin({0, kTabBarHeight});
    panels.SetOffsetMax({0, kTabBarHeight + kPanelHeight});
    static constexpr std::array<const char*, MainUI::kTabCount> kPanelNames{"Stage", "InfinityStage", "Item",
                                                                            "Shop", "Setting"};
    for (int i = 0; i < MainUI::kTabCount; ++i) {
        // A column as wide as the layout, in the middle of wider screens.
        Engine::Node& panel = Full(panels, kPanelNames[i]);
        panel.SetAnchors({0.5f, 0}, {0.5f, 1});
        panel.SetOffsetMin({-Engine::kReferenceSize.x / 2, 0});
        panel.SetOffsetMax({Engine::kReferenceSize.x / 2, 0});
        main.toggleObj[i] = &panel;
    }

    Engine::Node& tabs = Full(background, "Tabs");
    tabs.SetAnchors({0, 0}, {1, 0});
    tabs.SetPivot({0.5f, 0});
    tabs.SetOffsetMin({0, 0});
    tabs.SetOffsetMax({0, kTabBarHeight});
    Engine::Node& tabBar = Full(background, "TabBar");
    tabBar.SetAnchors({0, 0}, {1, 0});
    tabBar.SetOffsetMin({0, 0});
    tabBar.SetOffsetMax({0, kTabBarHeight});
    Fill(tabBar, Engine::Color{12, 16, 36, 235});
    tabBar.SetSiblingIndex(tabs.SiblingIndex());
    auto& grid = tabs.AddComponent<Engine::GridLayout>();
    grid.SetColumns(MainUI::kTabCount);
    main.tabObj = &grid;
    auto& group = tabs.AddComponent<Engine::ToggleGroup>();
    group.SetAllowSwitchOff(true);
    static constexpr std::array<const char*, MainUI::kTabCount> kTabTerms{
        "UI_Tab_Stage", "UI_Tab_Infinity", "UI_Tab_Item", "UI_Tab_Shop", "UI_Tab_Setting"};
    static constexpr std::array<Engine::Color, MainUI::kTabCount> kTabColors{kBlue, kPurple, kGreen, kOrange,
                                                                             Engine::Color::Rgb(0x5B6B8C)};
    static constexpr std::array<const char*, MainUI::kTabCount> kTabIcons{
        "tab_stage", "tab_infinity", "tab_inventory", "tab_shop", "tab_settings"};
    for (int i = 0; i < MainUI::kTabCount; ++i) {
        auto& toggle = TermToggle(tabs, kPanelNames[i], kTabTerms[i], kTabColors[i], 28);
        toggle.SetGroup(&group);
        main.toggles[i] = &toggle;
        // The icon above, the caption along the bottom.
        Engine::Node& node = toggle.GetNode();
        if (Engine::Node* caption = node.Find("Text")) caption->Stretch({4, 4}, {-4, -78});
        Engine::Node& icon = Full(node, "Icon");
        icon.Stretch({0, 42}, {0, -8});
        auto& image = icon.AddComponent<Engine::ImageView>();
        image.SetSprite(UiImages::UiAtlasSprite(kTabIcons[i]));
        image.SetPreserveAspect(true);
        image.SetRaycastTarget(false);
    }

    Engine::Node& stop = Box(background, "StopButton", 780, kHeaderHeight + 14, 276, 86);
    stop.Place({1, 1}, {1, 1}, {276, 86}, {-24, -(kHeaderHeight + 14)});
    main.infinityStageStopBtn = &MakeTermButton(stop, "UI_Btn_Stop", kRed, 40);

    Engine::Node& dmg = Centered(background, "DmgText", {0, 0}, {300, 90});
    auto& dmgText = Label(dmg, "", 64, kGold);
    main.dmgText = &dmgText;
    return main;
}

HeroInfoUI& BuildHeroInfo(Engine::Node& canvas) {
    Engine::Node& root = Full(canvas, HeroInfoUI::kElement);
    auto& element = root.AddComponent<Engine::UIElement>(HeroInfoUI::kElement, HeroInfoUI::kCategory);
    element.SetStartHidden(false);
    auto& hero = root.AddComponent<HeroInfoUI>();

    // A card on the tab bar, under the battle field; the main screen lifts it above the banner with
    // its own content.
    // As wide as the layout less a margin, in the middle of wider screens.
    Engine::Node& card = Full(root, "Card");
    const float half = Engine::kReferenceSize.x / 2 - 16;
    card.SetAnchors({0.5f, 0}, {0.5f, 0});
    card.SetPivot({0.5f, 0});
    card.SetOffsetMin({-half, kTabBarHeight + 12});
    card.SetOffsetMax({half, kTabBarHeight + 12 + kHeroCardHeight});
    hero.card = &card;
    Panel(card, Engine::Color{20, 27, 54, 225});

    hero.mainText = &TextBox(card, "Stats", 24, 20, 300, 210, "", 44, kLight, Engine::EHAlign::Left);
    Engine::Node& weapon = Box(card, "Weapon", 320, 24, 150, 150);
    Panel(weapon, kWell);
    hero._weaponImg = &Picture(weapon, "Icon", 15, 10, 120, 110);
    hero._weaopnLevel = &TextBox(weapon, "Level", 0, 112, 150, 40, "", 30, kLight);
    Engine::Node& armor = Box(card, "Armor", 486, 24, 150, 150);
    Panel(armor, kWell);
    hero._armorImg = &Picture(armor, "Icon", 15, 10, 120, 110);
    hero._armorLevel = &TextBox(armor, "Level", 0, 112, 150, 40, "", 30, kLight);
    TermBox(card, "WeaponCaption", 320, 178, 150, 50, "UI_Weapon", 28, kMutedInk);
    TermBox(card, "ArmorCaption", 486, 178, 150, 50, "UI_Armor", 28, kMutedInk);

    const auto upgrade = [&](const char* name, const char* term, Engine::Color color, float y,
                             Engine::Text*& level, Engine::Text*& cost) -> Engine::Button& {
        Engine::Node& node = Box(card, name, 660, y, 372, 106);
        auto& button = MakeButton(node, "", color, 30);
        if (Engine::Node* text = node.Find("Text")) text->SetActive(false);
        // The caption across the top, the level and the price beneath it.
        TermBox(node, "Caption", 12, 6, 348, 48, term, 30, kLight, Engine::EHAlign::Left);
        level = &TextBox(node, "Level", 12, 54, 160, 46, "Lv 0", 30, kLight, Engine::EHAlign::Left);
        auto& coin = Picture(node, "Coin", 186, 58, 38, 38);
        coin.SetSprite(UiImages::UiAtlasSprite("gold"));
        cost = &TextBox(node, "Cost", 230, 50, 134, 54, "0", 32, kGold, Engine::EHAlign::Left);
        return button;
    };
    hero._atkBtn = &upgrade("AtkUpgrade", "UI_Upgrade_Atk", kOrange, 14, hero.atkBtnText, hero.atkcost);
    hero._hpBtn = &upgrade("HpUpgrade", "UI_Upgrade_Hp", kGreen, 130, hero.hpBtnText, hero.hpcost);
    return hero;
}

MainScreens BuildMainScreens(Engine::Node& masterCanvas, const SettingView::Links& settingLinks) {
    MainScreens screens;
    Engine::Node& idle = BuildIdleBackdrop(masterCanvas);
    screens.heroInfo = &BuildHeroInfo(masterCanvas);
    screens.main = &BuildMain(masterCanvas);
    auto& main = *screens.main;
    main.heroCard = screens.heroInfo->card;
    main.idleBackdrop = &idle;
    screens.stage = &BuildStagePanel(*main.toggleObj[0]);
    screens.infinity = &BuildInfinityPanel(*main.toggleObj[1]);
    screens.items = &BuildItemPanel(*main.toggleObj[2], masterCanvas);
    main.itemView = screens.items;
    screens.shop = &BuildShopPanel(*main.toggleObj[3]);
    screens.setting = &BuildSettingPanel(*main.toggleObj[4], settingLinks);
    // The panels start closed; a tab opens its own.
    for (auto* panel : main.toggleObj)
        panel->SetActive(false);

    Engine::Node& touch = Full(masterCanvas, "TouchArea");
    screens.touchArea = &touch.AddComponent<TouchAreaUI>();
    screens.itemInfo = &BuildItemInfo(masterCanvas);
    screens.shopDetail = &BuildShopDetail(masterCanvas);
    screens.gachaResult = &BuildGachaResult(masterCanvas);
    screens.gacha = &BuildGacha(masterCanvas);
    screens.stageInfo = &BuildStageInfo(masterCanvas);
    screens.language = &BuildLanguage(masterCanvas);
    return screens;
}

void BindTutorialTargets(TutorialUI& tutorial, const MainScreens& screens) {
    if (screens.main == nullptr) return;
    auto& main = *screens.main;
    tutorial.inventoryBtn = &main.toggles[static_cast<int>(MainUI::ETab::Item)]->GetNode();
    tutorial.stageBtn = &main.toggles[static_cast<int>(MainUI::ETab::Stage)]->GetNode();
    if (screens.items != nullptr) {
        tutorial.itemdragRect = screens.items->tutorialItemSlotSize;
        tutorial.itemcombine = screens.items->tutorialItemSlotSize;
    }
    if (screens.stage != nullptr && screens.stage->stageBtns[0] != nullptr)
        tutorial.stage01Btn = &screens.stage->stageBtns[0]->GetNode();
    if (screens.stageInfo != nullptr && screens.stageInfo->startBtn != nullptr)
        tutorial.battleStart = &screens.stageInfo->startBtn->GetNode();
}

} // namespace Varnel::UI::Layout
