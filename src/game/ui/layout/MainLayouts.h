// The look of the main screen and its tabs: each builder creates the named nodes under its parent and
// binds the screen's fields. Node names are stable; tests and bots address them by path, e.g.
// "SceneMain/MasterCanvas/Main/Background/Tabs/Shop" or ".../Panels/Item/Grid/Slot07".
#pragma once

#include "game/ui/SettingView.h"

namespace Engine {
class Node;
}

namespace Varnel {
class GachaResultUI;
class GachaUI;
class HeroInfoUI;
class InfinityStage;
class ItemInfoUI;
class ItemView;
class LanguageUI;
class MainUI;
class ShopDetailItem;
class ShopView;
class StageInfoUI;
class StageView;
class TouchAreaUI;
class TutorialUI;
} // namespace Varnel

namespace Varnel::UI::Layout {

inline constexpr int kInventoryColumns = 5;
inline constexpr int kInventoryRows = 4;
inline constexpr int kInventorySlots = kInventoryColumns * kInventoryRows;

// What the main screen builds, for whoever wires it (the main scene, tests).
struct MainScreens {
    MainUI* main = nullptr;
    HeroInfoUI* heroInfo = nullptr;
    StageView* stage = nullptr;
    InfinityStage* infinity = nullptr;
    ItemView* items = nullptr;
    ShopView* shop = nullptr;
    SettingView* setting = nullptr;
    ItemInfoUI* itemInfo = nullptr;
    ShopDetailItem* shopDetail = nullptr;
    GachaResultUI* gachaResult = nullptr;
    GachaUI* gacha = nullptr;
    StageInfoUI* stageInfo = nullptr;
    LanguageUI* language = nullptr;
    TouchAreaUI* touchArea = nullptr;
};

// Everything under the main scene's canvas, in drawing order: the hero screen, the main screen with its
// tabs and panels, then the popups (hidden). The shared dialogs, toast and tutorial are the scene's.
MainScreens BuildMainScreens(Engine::Node& masterCanvas, const SettingView::Links& settingLinks = {});
// Points the tutorial's holes at the main screen's nodes.
void BindTutorialTargets(TutorialUI& tutorial, const MainScreens& screens);

// The pieces, for tests that want one screen alone.
MainUI& BuildMain(Engine::Node& canvas);
HeroInfoUI& BuildHeroInfo(Engine::Node& canvas);
StageView& BuildStagePanel(Engine::Node& panel);
InfinityStage& BuildInfinityPanel(Engine::Node& panel);
ItemView& BuildItemPanel(Engine::Node& panel, Engine::Node& canvas);
ShopView& BuildShopPanel(Engine::Node& panel);
SettingView& BuildSettingPanel(Engine::Node& panel, const SettingView::Links& links);
ItemInfoUI& BuildItemInfo(Engine::Node& canvas);
ShopDetailItem& BuildShopDetail(Engine::Node& canvas);
GachaResultUI& BuildGachaResult(Engine::Node& canvas);
GachaUI& BuildGacha(Engine::Node& canvas);
StageInfoUI& BuildStageInfo(Engine::Node& canvas);
LanguageUI& BuildLanguage(Engine::Node& canvas);

} // namespace Varnel::UI::Layout
