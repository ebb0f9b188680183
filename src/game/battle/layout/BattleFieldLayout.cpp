#include "game/battle/layout/BattleFieldLayout.h"

#include "engine/anim/CameraShake.h"
#include "engine/object/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIElement.h"
#include "engine/ui/ViewManager.h"
#include "game/battle/BackgroundController.h"
#include "game/battle/BattleController.h"
#include "game/battle/DamageText.h"
#include "game/battle/HeroAttachment.h"
#include "game/battle/HitPointBar.h"
#include "game/battle/InfinityController.h"
#include "game/battle/InfinityStageResultUI.h"
#include "game/battle/ResultUI.h"
#include "game/battle/UnitController.h"

namespace Varnel {

namespace {

// Drawing order on the battle field.
constexpr int kSkyOrder = -20;
constexpr int kPictureOrder = -10;
constexpr int kUnitOrder = 0;
constexpr int kBarOrder = 10;

const Engine::Color kPanel{28, 22, 40, 240};
const Engine::Color kButton{70, 110, 200, 255};
const Engine::Color kGoldButton{214, 150, 40, 255};

UnitController& BuildUnit(Engine::Node& field, const char* name, Engine::Vec2 home) {
    Engine::Node& node = field.CreateChild(name);
    node.SetLocalPosition(home);
    Engine::Node& skeleton = node.CreateChild("Skeleton");
    skeleton.AddComponent<Engine::SkeletonAnimation>().SetSortingOrder(kUnitOrder);
    Engine::Node& bar = node.CreateChild("HpBar");
    bar.AddComponent<HitPointBar>().SetSortingOrder(kBarOrder);
    return node.AddComponent<UnitController>();
}

Engine::Text& AddText(Engine::Node& parent, const char* name, const char* text, float size, Engine::Vec2 anchor,
                      Engine::Vec2 box, Engine::Vec2 position) {
    Engine::Node& node = parent.CreateChild(name, Engine::ETransformKind::Rect);
    node.Place(anchor, box, position);
    auto& label = node.AddComponent<Engine::Text>(text, size);
    label.SetAlignment(Engine::EHAlign::Center, Engine::EVAlign::Middle);
    label.SetRaycastTarget(false);
    return label;
}

Engine::Button& AddButton(Engine::Node& parent, const char* name, const char* caption, Engine::Color color,
                          Engine::Vec2 anchor, Engine::Vec2 box, Engine::Vec2 position, Engine::Text** label = nullptr) {
    Engine::Node& node = parent.CreateChild(name, Engine::ETransformKind::Rect);
    node.Place(anchor, box, position);
    node.AddComponent<Engine::ImageView>().SetColor(color);
    auto& button = node.AddComponent<Engine::Button>();
    Engine::Text& text = AddText(node, "Text", caption, 40.0f, Engine::Vec2{0.5f, 0.5f}, box, Engine::Vec2{});
    if (label != nullptr) *label = &text;
    return button;
}

// A popup: a dimmed backdrop whose tap closes it, and a panel in the middle.
Engine::Node& BuildPopup(Engine::Node& canvas, const char* name, Engine::Vec2 panelSize) {
    Engine::Node& root = canvas.CreateChild(name, Engine::ETransformKind::Rect);
    root.Stretch();
    auto& element = root.AddComponent<Engine::UIElement>(name, "SceneMain");
    element.SetShowAnimation(Engine::EViewAnimation::Pop);
    Engine::Node& backdrop = root.CreateChild("Background", Engine::ETransformKind::Rect);
    backdrop.Stretch();
    backdrop.AddComponent<Engine::ImageView>().SetColor(Engine::Color{0, 0, 0, 160});
    Engine::Views().CloseOnBackgroundTap(backdrop);
    Engine::Node& panel = root.CreateChild("Panel", Engine::ETransformKind::Rect);
    panel.Place(Engine::Vec2{0.5f, 0.5f}, panelSize, Engine::Vec2{0.0f, 80.0f});
    panel.AddComponent<Engine::ImageView>().SetColor(kPanel);
    return root;
}

} // namespace

ResultUI& BattleFieldLayout::BuildResult(Engine::Node& canvas) {
    Engine::Node& root = BuildPopup(canvas, "BattleResult", Engine::Vec2{900.0f, 1000.0f});
    Engine::Node& panel = *root.Find("Panel");
    auto& screen = root.AddComponent<ResultUI>();
    screen._mainText = &AddText(panel, "MainText", "", 110.0f, Engine::Vec2{0.5f, 1.0f}, Engine::Vec2{860.0f, 160.0f},
                                Engine::Vec2{0.0f, -110.0f});
    Engine::Node& list = panel.CreateChild("ScrollView", Engine::ETransformKind::Rect);
    list.Place(Engine::Vec2{0.5f, 0.5f}, Engine::Vec2{820.0f, 230.0f}, Engine::Vec2{0.0f, 120.0f});
    list.AddComponent<Engine::ImageView>().SetColor(Engine::Color{18, 14, 28, 255});
    screen.scrollView = &list;
    Engine::Node& offers = panel.CreateChild("loserBtns", Engine::ETransformKind::Rect);
    offers.Place(Engine::Vec2{0.5f, 0.0f}, Engine::Vec2{860.0f, 420.0f}, Engine::Vec2{0.0f, 330.0f});
    screen.loserBtns = &offers;
    screen.goldads = &AddButton(offers, "GoldAds", "", kGoldButton, Engine::Vec2{0.5f, 1.0f},
                                Engine::Vec2{760.0f, 110.0f}, Engine::Vec2{0.0f, -70.0f}, &screen.goldadsText);
    screen.atkads = &AddButton(offers, "AtkAds", "ATK x2", kButton, Engine::Vec2{0.5f, 1.0f},
                               Engine::Vec2{360.0f, 110.0f}, Engine::Vec2{-200.0f, -200.0f});
    screen.hpads = &AddButton(offers, "HpAds", "HP x2", kButton, Engine::Vec2{0.5f, 1.0f},
                              Engine::Vec2{360.0f, 110.0f}, Engine::Vec2{200.0f, -200.0f});
    screen.closeBtn = &AddButton(panel, "CloseBtn", "OK", Engine::Color{90, 170, 90, 255}, Engine::Vec2{0.5f, 0.0f},
                                 Engine::Vec2{420.0f, 120.0f}, Engine::Vec2{0.0f, 100.0f});
    auto* element = root.GetComponent<Engine::UIElement>();
    element->Subscriptions().Add(element->OnAfterShow([&screen] { screen.AfterShow(); }));
    screen.Init();
    element->Init();
    return screen;
}

InfinityStageResultUI& BattleFieldLayout::BuildInfinityResult(Engine::Node& canvas) {
    Engine::Node& root = BuildPopup(canvas, "InfinityResult", Engine::Vec2{800.0f, 760.0f});
    Engine::Node& panel = *root.Find("Panel");
    auto& screen = root.AddComponent<InfinityStageResultUI>();
    screen.mainText = &AddText(panel, "MainText", "", 120.0f, Engine::Vec2{0.5f, 0.5f}, Engine::Vec2{760.0f, 360.0f},
                               Engine::Vec2{0.0f, 90.0f});
    screen.closeBtn = &AddButton(panel, "CloseBtn", "OK", Engine::Color{90, 170, 90, 255}, Engine::Vec2{0.5f, 0.0f},
                                 Engine::Vec2{420.0f, 120.0f}, Engine::Vec2{0.0f, 100.0f});
    auto* element = root.GetComponent<Engine::UIElement>();
    element->Subscriptions().Add(element->OnAfterShow([&screen] { screen.AfterShow(); }));
    screen.Init();
    element->Init();
    return screen;
}

BattleField BattleFieldLayout::Build(Engine::Scene& scene, const Options& options) {
    BattleField field;
    if (options.createCamera) {
        Engine::Node& cameraNode = scene.CreateRoot("Main Camera");
        cameraNode.SetTag("MainCamera");
        field.camera = &cameraNode.AddComponent<Engine::Camera>();
        field.camera->SetOrthographicSize(kCameraHalfHeight);
        field.camera->SetBackgroundColor(Engine::Color{24, 20, 34, 255});
        cameraNode.AddComponent<Engine::CameraShake>();
    }

    Engine::Node& root = scene.CreateRoot("BattleField");
    field.root = &root;
    Engine::Node& background = root.CreateChild("Background");
    auto& picture = background.AddComponent<Engine::SpriteRenderer>();
    picture.SetSortingOrder(kPictureOrder);
    Engine::Node& sky = background.CreateChild("Sky");
    sky.SetLocalPosition(Engine::Vec2{0.0f, 8.0f});
    auto& skyRenderer = sky.AddComponent<Engine::SpriteRenderer>();
    skyRenderer.SetSize(Engine::Vec2{14.0f, 22.0f});
    skyRenderer.SetSortingOrder(kSkyOrder);
    skyRenderer.GetMaterial().SetColor("_ColorLow", BackgroundController::originalColor);
    skyRenderer.GetMaterial().SetColor("_ColorHigh", Engine::Color{40, 44, 70, 255});
    field.background = &background.AddComponent<BackgroundController>();
    field.background->picture = &picture;
    field.background->backgroundMeshRenderer = &skyRenderer;

    field.hero = &BuildUnit(root, "Hero", kHeroHome);
    field.hero->GetNode().SetTag("Player");
    field.hero->GetNode().AddComponent<HeroAttachment>();
    field.enemy = &BuildUnit(root, "Enemy", kEnemyHome);

    Engine::Node* canvas = options.masterCanvas;
    if (canvas == nullptr) {
        canvas = &scene.CreateRoot("MasterCanvas", Engine::ETransformKind::Rect);
        canvas->AddComponent<Engine::Canvas>();
    }
    field.masterCanvas = canvas;
    Engine::Node& hud = canvas->CreateChild("BattleHud", Engine::ETransformKind::Rect);
    hud.Stretch();
    field.floorText = &AddText(hud, "FloorText", "", 72.0f, Engine::Vec2{0.5f, 1.0f}, Engine::Vec2{900.0f, 120.0f},
                               Engine::Vec2{0.0f, -300.0f});
    field.floorText->SetAlpha(0.0f);
    if (options.ownDamageText) {
        Engine::Node& numbers = hud.CreateChild("DamageText", Engine::ETransformKind::Rect);
        numbers.Stretch();
        field.damageText = &numbers.AddComponent<DamageText>();
        BattleHud::Set(field.damageText);
    }
    field.result = &BuildResult(*canvas);
    field.infinityResult = &BuildInfinityResult(*canvas);

    field.battle = &root.AddComponent<BattleController>();
    field.battle->_playerChar = field.hero;
    field.battle->_enemyChar = field.enemy;
    field.battle->floorText = field.floorText;
    field.battle->backgroundController = field.background;
    field.battle->masterCanvas = canvas;
    field.infinity = &root.AddComponent<InfinityController>();
    field.infinity->_playerChar = field.hero;
    field.infinity->_enemyChar = field.enemy;
    field.infinity->floorText = field.floorText;
    field.infinity->resultUI = field.infinityResult;
    return field;
}

} // namespace Varnel
