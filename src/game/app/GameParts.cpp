// The subsystems that add to the main scene, in drawing order. Each adds its part here.
#include "engine/object/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"
#include "game/app/LoginManager.h"
#include "game/app/MainSceneParts.h"
#include "game/battle/BattleAssets.h"
#include "game/battle/UnitController.h"
#include "game/battle/layout/BattleFieldLayout.h"
#include "game/state/AssetBundleDocument.h"
#include "game/ui/HeroInfoUI.h"
#include "game/ui/ItemView.h"
#include "game/ui/MainSceneLinks.h"
#include "game/ui/MainUI.h"
#include "game/ui/StageView.h"
#include "game/ui/layout/MainLayouts.h"

namespace Varnel {

namespace {

// The main screen, its tabs and popups; the battle field's result screens come after, over them.
void BuildMainScreensPart(MainSceneContext& main) {
    const auto& settings = main.services.settings;
    SettingView::Links links{settings.supportAddress, settings.termsUrl, settings.privacyUrl,
                             [](ELoginType type, std::function<void()> fedoration) {
                                 LoginManager::Instance().SocialLogin(type, std::move(fedoration));
                             }};
    const auto screens = UI::Layout::BuildMainScreens(main.canvas, links);
    main.scene.CreateRoot(std::string(MainSceneLinks::kBattleControllerObject)).AddComponent<BattleLinks>();

    auto& tabs = screens.main->toggles;
    main.tutorial.inventoryBtn = &tabs[static_cast<int>(MainUI::ETab::Item)]->GetNode();
    main.tutorial.stageBtn = &tabs[static_cast<int>(MainUI::ETab::Stage)]->GetNode();
    main.tutorial.itemdragRect = screens.items->tutorialItemSlotSize;
    main.tutorial.itemcombine = screens.items->tutorialItemSlotSize;
    main.tutorial.stage01Btn = &screens.stage->stageBtns[0]->GetNode();
    main.tutorial.battleStart = &screens.stageInfo->startBtn->GetNode();
}

void BuildBattlePart(MainSceneContext& main) {
    BattleAssets::SetPacks(&AssetBundleDocument::Instance().AssetBundle());
    BattleFieldLayout::Options options;
    options.masterCanvas = &main.canvas;
    // The main screen shows the damage numbers (it is the battle's hud).
    options.ownDamageText = false;
    BattleFieldLayout::BuildMainScenePart(main.scene, options);
}

} // namespace

void RegisterGameParts() {
    MainSceneParts::Add("ui", BuildMainScreensPart);
    MainSceneParts::Add("battle", BuildBattlePart);
    MainSceneParts::SetPlayerUnitBinder(&BattleFieldLayout::BindPlayerUnit);
}

} // namespace Varnel
