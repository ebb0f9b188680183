/*
 * Builds the battle in code: camera, tower hall, stage backdrop, both units, the texts on the
 * canvas and the two result popups, with the pointers to them returned in a BattleField. Build
 * makes the parts first and the two controllers after them, since these are wired to what already
 * exists. BuildMainScenePart adds the tap burst and hides the canvas's own backdrop before it
 * calls Build. Two components go on working afterwards: one keeps the camera hanging from its top
 * edge, the other rewrites the floor plaque whenever the running fight's floor changes.
 */
#include "game/battle/layout/BattleFieldLayout.h"

#include "engine/anim/CameraShake.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/loop/Application.h"
#include "engine/object/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/RecyclingView.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIElement.h"
#include "engine/ui/ViewManager.h"
#include "game/battle/BackgroundController.h"
#include "game/battle/BattleAssets.h"
#include "game/battle/BattleController.h"
#include "game/battle/ClickParticle.h"
#include "game/battle/DamageText.h"
#include "game/battle/HeroAttachment.h"
#include "game/battle/HitPointBar.h"
#include "game/battle/InfinityController.h"
#include "game/battle/InfinityStageResultUI.h"
#include "game/battle/PictureRenderer.h"
#include "game/battle/RestulItemPrefab.h"
#include "game/battle/ResultUI.h"
#include "game/battle/SkyRenderer.h"
#include "game/battle/UnitController.h"
#include "game/screens/InfiniteScrollView.h"
#include "game/screens/layout/UISkin.h"
#include "tables/TableManager.h"

#include <limits>

namespace Varnel {

namespace {

namespace Skin = UI::Skin;

// Drawing order on the battle field.
constexpr int kHallOrder = -40;
// The hall's three pieces take -40 to -38, so they stay behind the stage sky, which in turn lies
// behind the scenery picture.
constexpr int kSkyOrder = -20;
constexpr int kPictureOrder = -10;
constexpr int kUnitOrder = 0;
constexpr int kBarOrder = 10;

// The UnitController is added last because its Awake looks for the skeleton among the node's
// children. `home` also becomes the place the unit walks back to, since its Start records where it
// stands.
UnitController& BuildUnit(Engine::Node& field, const char* name, Engine::Vec2 home) {
    Engine::Node& node = field.CreateChild(name);
    node.SetLocalPosition(home);
    Engine::Node& skeleton = node.CreateChild("Skeleton");
    skeleton.AddComponent<Engine::SkeletonAnimation>().SetSortingOrder(kUnitOrder);
    Engine::Node& bar = node.CreateChild("HpBar");
    bar.AddComponent<HitPointBar>().SetSortingOrder(kBarOrder);
    return node.AddComponent<UnitController>();
}

Engine::Text& AddText(Engine::Node& parent, const char* name, const char* text, float size,
                      Engine::Vec2 anchor, Engine::Vec2 box, Engine::Vec2 position) {
    Engine::Node& node = parent.CreateChild(name, Engine::ETransformKind::Rect);
    node.Place(anchor, box, position);
    auto& label = node.AddComponent<Engine::Text>(text, size);
    label.SetAlignment(Engine::EHAlign::Center, Engine::EVAlign::Middle);
    // Without this the caption would catch taps meant for what lies behind it.
    label.SetRaycastTarget(false);
    return label;
}

// The tower's own hall behind every fight: a night sky and a stone floor under the units' feet. A stage's
// scenery covers it; the tower runs are fought in front of it.
Engine::Node& BuildTowerHall(Engine::Node& root) {
    Engine::Node& hall = root.CreateChild("TowerHall");
    Engine::Node& skyNode = hall.CreateChild("Sky");
    skyNode.SetLocalPosition(Engine::Vec2{0.0f, 5.0f});
    auto& sky = skyNode.AddComponent<SkyRenderer>();
    sky.SetSize(Engine::Vec2{16.0f, 14.0f});
    sky.SetSortingOrder(kHallOrder);
    sky.GetMaterial().SetColor("_ColorLow", Engine::Color::Rgb(0x4A3C8C));
    sky.GetMaterial().SetColor("_ColorHigh", Engine::Color::Rgb(0x141A33));
    Engine::Node& floor = hall.CreateChild("Floor");
    // Its centre lies 4 units below the ground line and it is 8 high, so its top edge falls
    // exactly on that line.
    floor.SetLocalPosition(Engine::Vec2{0.0f, BackgroundController::kGroundY - 4.0f});
    auto& stone = floor.AddComponent<Engine::SpriteRenderer>();
    stone.SetSize(Engine::Vec2{16.0f, 8.0f});
    stone.SetSortingOrder(kHallOrder + 1);
    stone.GetMaterial().SetColor("_ColorHigh", Engine::Color::Rgb(0x5A5078));
    stone.GetMaterial().SetColor("_ColorLow", Engine::Color::Rgb(0x1C1830));
    Engine::Node& edge = hall.CreateChild("FloorEdge");
    // The strip is 0.08 high around a centre 0.03 below the ground line: it reaches 0.01 above the
    // line and 0.07 below it, which hides the seam between sky and floor.
    edge.SetLocalPosition(Engine::Vec2{0.0f, BackgroundController::kGroundY - 0.03f});
    auto& line = edge.AddComponent<Engine::SpriteRenderer>();
    line.SetSize(Engine::Vec2{16.0f, 0.08f});
    line.SetSortingOrder(kHallOrder + 2);
    line.SetColor(Engine::Color::Rgb(0x8C7FB8));
    return hall;
}

// Keeps the camera's view hanging from its top edge (BattleFieldLayout::kViewTop), so the screen's
// shape changes only how much ground shows below.
class TopAnchoredView : public Engine::Component {
public:
    // Turns half the screen's height into world units and puts the camera's centre that far below
    // the top edge. At 2000 pixels and 100 pixels per unit the half height is 10, so the centre
    // sits 10 units under kViewTop. It needs a Camera on the same node and does nothing without
    // one.
    void Fit() {
        auto* camera = GetNode().GetComponent<Engine::Camera>();
        if (camera == nullptr) return;
        const float halfHeight = Engine::Screen::Height() * 0.5f / camera->PixelsPerUnit();
        GetNode().SetLocalPosition(Engine::Vec2{0.0f, BattleFieldLayout::kViewTop - halfHeight});
    }

protected:
    // Repeated every frame, so a change of the screen's size or of the camera's zoom is followed
    // without any event.
    void Update() override { Fit(); }
};

// "Floor {0} / {1}" of the stage or "Floor {0}" of the tower while either runs, on a plaque on the
// ground below the units' feet (the view hangs from its top, so the ground is always as far below the
// screen's top).
class FloorBadge : public Engine::Component {
public:
    Engine::Text* text = nullptr;
    Engine::ComponentRef<BattleController> battle;
    Engine::ComponentRef<InfinityController> infinity;

    // kFromTop adds this to the drop from the view's top to the ground and multiplies the sum by
    // the canvas pixels in one world unit. With a reference height of 1920 and a camera half
    // height of 5, for example, one unit would be 192 pixels, so this part alone would come to
    // about 182.
    static constexpr float kBelowGround = 0.95f; // world units from the ground line to the plaque's centre
    // Its centre below the screen's top, in canvas pixels.
    static constexpr float kFromTop =
        (BattleFieldLayout::kViewTop - BackgroundController::kGroundY + kBelowGround) *
        Engine::kReferenceSize.y * 0.5f / BattleFieldLayout::kCameraHalfHeight;

protected:
    void Update() override {
        // The caption is made again only when the floor changes, not every frame.
        int shownFloor = 0;
        int shownCount = -1; // -1: the tower's caption, which has no count
        // The loops live on the field's root, and so as long as its node does (checking a component
        // reference would list the node's components every frame).
        if (_field.Get() == nullptr) {
            // Looked up only while no live field node is held. Once that node is gone the plain
            // pointers are stale, and the next frame's look-up replaces them.
            _battle = battle.Get();
            _infinity = infinity.Get();
            _field = _battle != nullptr     ? &_battle->GetNode()
                     : _infinity != nullptr ? &_infinity->GetNode()
                                            : nullptr;
        }
        // Guards both plain pointers below: neither may be touched unless the node they live on
        // still exists.
        const bool alive = _field.Get() != nullptr;
        // A running stage takes precedence; the tower is asked only when no stage is under way.
        if (const auto* stage = alive ? _battle : nullptr; stage != nullptr && stage->_coMain) {
            // A floor counter that has run past the last floor still reads 10: floor 11 is shown
            // as 10. With floor 3 and ten enemy units the caption is "Floor 3 / 10".
            shownFloor = std::min(stage->floor, 10);
            shownCount = static_cast<int>(stage->enemyunits.size());
        } else if (const auto* tower = alive ? _infinity : nullptr;
                   tower != nullptr && tower->IsInfinityBattle()) {
            shownFloor = tower->floor;
        } else {
            // The smallest int cannot be mistaken for a real floor, whereas 0 or -1 could be.
            shownFloor = std::numeric_limits<int>::min(); // nothing under way
        }
        // `_hasShown` lets the first pass through whatever it finds, even a state equal to the
        // starting values 0 and 0.
        if (_hasShown && shownFloor == _floor && shownCount == _count) return;
        _hasShown = true;
        _floor = shownFloor;
        _count = shownCount;
        std::string shown;
        if (shownFloor != std::numeric_limits<int>::min()) {
            shown = "Floor " + std::to_string(shownFloor);
            if (shownCount >= 0) shown += " / " + std::to_string(shownCount);
        }
        if (text != nullptr) text->SetText(shown);
        // Only the plaque's image is switched off between fights; this component keeps running and
        // so notices the next one.
        if (auto* panel = GetNode().GetComponent<Engine::ImageView>()) panel->SetEnabled(!shown.empty());
    }

private:
    Engine::NodeRef _field;
    const BattleController* _battle = nullptr;
    const InfinityController* _infinity = nullptr;
    bool _hasShown = false;
    int _floor = 0;
    int _count = 0;
};

// A hidden full-screen popup of "SceneMain" with a dimmed backdrop (its tap closes the popup) and a
// card named "Panel" in the middle.
Engine::Node& BuildPopup(Engine::Node& canvas, const char* name, Engine::Vec2 cardSize, Engine::Node*& card) {
    Engine::Node& popup = Skin::Full(canvas, name);
    // Hidden before anything is put on it, so the popup is not seen while it is being filled.
    popup.SetActive(false);
    auto& element = popup.AddComponent<Engine::UIElement>(name, "SceneMain");
    element.SetShowAnimation(Engine::EViewAnimation::Pop, 0.22f);
    element.SetHideAnimation(Engine::EViewAnimation::Fade, 0.15f);
    Skin::Backdrop(popup);
    // `card` is an output: the caller's pointer is set here in every case and may be used as soon
    // as BuildPopup returns.
    card = &Skin::Card(popup, cardSize, Engine::Vec2{0.0f, 40.0f});
    return popup;
}

// A ribbon across the top of a card with the headline on it.
Engine::Text& Headline(Engine::Node& card, const char* name, float size) {
    Engine::Node& ribbon = Skin::Centered(card, "Ribbon", {0.5f, 1.0f}, {760.0f, 170.0f}, {0.0f, -20.0f});
    // The ribbon is decoration and lets taps through. Its text stays empty until the screen's own
    // code writes the headline.
    Skin::Panel(ribbon, Skin::kDusk).SetRaycastTarget(false);
    Engine::Node& text = Skin::Full(ribbon, name);
    return Skin::Label(text, "", size, Skin::kGold);
}

} // namespace

// Fills the screen's public pointers one after another and calls Init only at the end. Offsets
// with an anchor of y = 1 count down from the card's top, those with y = 0 count up from its
// bottom, so a change of the card's height moves the two groups apart or together.
ResultUI& BattleFieldLayout::BuildResult(Engine::Node& canvas) {
    Engine::Node* card = nullptr;
    Engine::Node& root = BuildPopup(canvas, ResultUI::kElement, Engine::Vec2{920.0f, 1180.0f}, card);
    auto& screen = root.AddComponent<ResultUI>();
    screen._mainText = &Headline(*card, "MainText", 110.0f);

    Engine::Node& caption =
        Skin::Centered(*card, "RewardsTitle", {0.5f, 1.0f}, {800.0f, 70.0f}, {0.0f, -245.0f});
    Skin::TermLabel(caption, "UI_Result_Reward", 46.0f, Skin::kInk);
    Engine::Node& list = Skin::Centered(*card, "ScrollView", {0.5f, 1.0f}, {820.0f, 260.0f}, {0.0f, -420.0f});
    Skin::Panel(list, Engine::Color::Rgb(0xE6DCC6));
    auto& recycling = list.AddComponent<Engine::RecyclingList>();
    // Rewards run sideways in one strip, and the list is only 260 high, so a taller reward item
    // needs a taller strip as well.
    recycling.SetVertical(false);
    recycling.SetSpacing(14.0f);
    recycling.SetPadding(16.0f, 16.0f);
    // Items are built on demand by this function, so their look is changed in RestulItemPrefab and
    // not here.
    recycling.AddTemplate("", [](Engine::Node& item) { RestulItemPrefab::Build(item); });
    screen.scrollView = &list.AddComponent<UI::ScrollView::InfiniteScrollView>();

    Engine::Node& offers = Skin::Centered(*card, "loserBtns", {0.5f, 0.0f}, {840.0f, 300.0f}, {0.0f, 390.0f});
    screen.loserBtns = &offers;
    Engine::Node& gold = Skin::Centered(offers, "GoldAds", {0.5f, 1.0f}, {800.0f, 120.0f}, {0.0f, -64.0f});
    // Made without a caption; its label is kept in `goldadsText` so that the text can be set
    // later.
    screen.goldads = &Skin::MakeButton(gold, "", Skin::kOrange, 46.0f);
    // MakeButton has to give the button a child named "Text"; if that name changes there, it must
    // change here too.
    screen.goldadsText = gold.Find("Text")->GetComponent<Engine::Text>();
    // Two buttons 390 wide at -205 and +205 cover -400 to -10 and 10 to 400. That leaves a gap of
    // 20 and lines their outer edges up with the gold button, which is 800 wide.
    Engine::Node& atk = Skin::Centered(offers, "AtkAds", {0.5f, 1.0f}, {390.0f, 110.0f}, {-205.0f, -214.0f});
    screen.atkads = &Skin::MakeTermButton(atk, "UI_Buff_Atk", Skin::kBlue, 42.0f);
    Engine::Node& hp = Skin::Centered(offers, "HpAds", {0.5f, 1.0f}, {390.0f, 110.0f}, {205.0f, -214.0f});
    screen.hpads = &Skin::MakeTermButton(hp, "UI_Buff_Hp", Skin::kBlue, 42.0f);

    Engine::Node& close = Skin::Centered(*card, "CloseBtn", {0.5f, 0.0f}, {440.0f, 130.0f}, {0.0f, 110.0f});
    screen.closeBtn = &Skin::MakeTermButton(close, "Common_OK", Skin::kGreen, 52.0f);
    // Must follow the assignments above, because Init makes the screen's connections and these
    // need the buttons.
    screen.Init();
    return screen;
}

InfinityStageResultUI& BattleFieldLayout::BuildInfinityResult(Engine::Node& canvas) {
    Engine::Node* card = nullptr;
    Engine::Node& root =
        BuildPopup(canvas, InfinityStageResultUI::kElement, Engine::Vec2{820.0f, 860.0f}, card);
    auto& screen = root.AddComponent<InfinityStageResultUI>();
    // The tower ticket that paid for the run, over the floor reached.
    Engine::Node& tower = Skin::Centered(*card, "Tower", {0.5f, 1.0f}, {200.0f, 200.0f}, {0.0f, -130.0f});
    Skin::Panel(tower, Skin::kDusk).SetRaycastTarget(false);
    Engine::Node& ticket = Skin::Centered(tower, "Ticket", {0.5f, 0.5f}, {150.0f, 150.0f});
    auto& ticketImage = ticket.AddComponent<Engine::ImageView>();
    ticketImage.SetRaycastTarget(false);
    ticketImage.SetPreserveAspect(true);
    // Without an item table, a ticket row or an image for it, the popup is still built and the
    // ticket simply has no sprite set.
    if (const auto* row = TableManager::Instance().ItemTable
                              ? TableManager::Instance().ItemTable->Find(kTicketItemKey)
                              : nullptr) {
        if (auto sprite = BattleAssets::GetImage(**row)) ticketImage.SetSprite(*sprite);
    }
    Engine::Node& main = Skin::Centered(*card, "MainText", {0.5f, 1.0f}, {760.0f, 300.0f}, {0.0f, -380.0f});
    screen.mainText = &Skin::Label(main, "", 110.0f, Skin::kDusk);
    Engine::Node& rank = Skin::Centered(*card, "RankText", {0.5f, 1.0f}, {760.0f, 80.0f}, {0.0f, -570.0f});
    screen.rankText = &Skin::Label(rank, "", 52.0f, Skin::kInk);
    Engine::Node& close = Skin::Centered(*card, "CloseBtn", {0.5f, 0.0f}, {440.0f, 130.0f}, {0.0f, 100.0f});
    screen.closeBtn = &Skin::MakeTermButton(close, "Common_OK", Skin::kGreen, 52.0f);
    // Last for the same reason as in BuildResult: the close button and the texts have to be in
    // place first.
    screen.Init();
    return screen;
}

BattleField BattleFieldLayout::BuildMainScenePart(Engine::Scene& scene, const Options& options) {
    // The tap burst lives across scenes: one is enough.
    auto& app = scene.App();
    // Inactive ones count too; otherwise a burst that is merely switched off would get a second
    // one beside it.
    if (app.FindComponentOfType<ClickParticle>(Engine::EFind::IncludeInactive) == nullptr) {
        // If the effect is missing, no ClickParticle is made at all, and the next call tries
        // again.
        if (auto effect = BattleAssets::Effect("TouchBurst")) {
            Engine::Node& touch = scene.CreateRoot("ClickParticle");
            Engine::Node& burst = touch.CreateChild("TouchBurst");
            auto& particles = burst.AddComponent<Engine::ParticleSystem>();
            particles.SetEffect(effect, BattleAssets::EffectSprites(*effect));
            // Far above the hit-point bars at 10, so a tap's burst is drawn over everything on the
            // field.
            particles.SetSortingOrder(100);
            touch.AddComponent<ClickParticle>();
        }
    }
    // The field is the main scene's backdrop: a picture the canvas puts behind its screens would cover
    // it, since canvases draw after the world.
    if (options.masterCanvas != nullptr) {
        // Only switched off, not removed, and a canvas without a node of that name is accepted.
        if (Engine::Node* backdrop = options.masterCanvas->Find("Backdrop")) backdrop->SetActive(false);
    }
    return Build(scene, options);
}

// Hands the record to the unit's observable; a started unit is subscribed to it and changes its
// skeleton in response. A node without a UnitController is ignored. A null `hero` keeps the old
// look, but IsHero then answers false.
void BattleFieldLayout::BindPlayerUnit(Engine::Node& player, const std::shared_ptr<ItemTable::Data>& hero) {
    if (auto* unit = player.GetComponent<UnitController>()) unit->unitData.SetValue(hero);
}

BattleField BattleFieldLayout::Build(Engine::Scene& scene, const Options& options) {
    BattleField field;
    // When the caller brings its own camera, `field.camera` is not set here, and neither the
    // top-edge fitting nor the shake component is added.
    if (options.createCamera) {
        Engine::Node& cameraNode = scene.CreateRoot("Main Camera");
        cameraNode.SetTag("MainCamera");
        field.camera = &cameraNode.AddComponent<Engine::Camera>();
        field.camera->SetOrthographicSize(kCameraHalfHeight);
        field.camera->SetBackgroundColor(Engine::Color{24, 20, 34, 255});
        // Fitted at once, so the view is right before the first Update. The camera and its size
        // come first because Fit reads the pixels per unit from them.
        cameraNode.AddComponent<TopAnchoredView>().Fit();
        // The end of a unit's "Attack" looks for this component on the main camera's node; without
        // it the blow lands with no shake.
        cameraNode.AddComponent<Engine::CameraShake>();
    }

    Engine::Node& root = scene.CreateRoot("BattleField");
    field.root = &root;
    Engine::Node& hall = BuildTowerHall(root);
    Engine::Node& background = root.CreateChild("Background");
    auto& picture = background.AddComponent<PictureRenderer>();
    picture.SetSortingOrder(kPictureOrder);
    Engine::Node& sky = background.CreateChild("Sky");
    // Centred at 8 and 22 high, the sky reaches from -3 to 19.
    sky.SetLocalPosition(Engine::Vec2{0.0f, 8.0f});
    auto& skyRenderer = sky.AddComponent<SkyRenderer>();
    skyRenderer.SetSize(Engine::Vec2{14.0f, 22.0f});
    skyRenderer.SetSortingOrder(kSkyOrder);
    // The sky starts with the controller's own base colour, so the two agree before the first
    // tint.
    skyRenderer.GetMaterial().SetColor("_ColorLow", BackgroundController::originalColor);
    skyRenderer.GetMaterial().SetColor("_ColorHigh", Engine::Color{86, 140, 206, 255});
    field.background = &background.AddComponent<BackgroundController>();
    field.background->picture = &picture;
    field.background->backgroundMeshRenderer = &skyRenderer;
    // The hall is handed over so that the controller can deal with it while a stage's scenery is
    // in front.
    field.background->coveredWhileShown = &hall;
    // Both wings are built alike and share the picture's drawing order; the first letter of the
    // name decides which of the controller's pointers gets the wing.
    for (const char* name : {"LeftWing", "RightWing"}) {
        auto& wing = background.CreateChild(name).AddComponent<PictureRenderer>();
        wing.SetSortingOrder(kPictureOrder);
        (name[0] == 'L' ? field.background->leftWing : field.background->rightWing) = &wing;
    }

    field.hero = &BuildUnit(root, "Hero", kHeroHome);
    // FindPlayerUnit relies on this tag, so no other object in the scene should carry it.
    field.hero->GetNode().SetTag("Player");
    field.hero->GetNode().AddComponent<HeroAttachment>();
    field.enemy = &BuildUnit(root, "Enemy", kEnemyHome);

    Engine::Node* canvas = options.masterCanvas;
    // With no canvas given, the field makes one of its own, and from here on both cases are
    // handled the same way.
    if (canvas == nullptr) {
        canvas = &scene.CreateRoot("MasterCanvas", Engine::ETransformKind::Rect);
        canvas->AddComponent<Engine::Canvas>();
    }
    field.masterCanvas = canvas;
    Engine::Node& hud = canvas->CreateChild("BattleHud", Engine::ETransformKind::Rect);
    hud.Stretch();
    field.floorText = &AddText(hud, "FloorText", "", 96.0f, Engine::Vec2{0.5f, 1.0f},
                               Engine::Vec2{1000.0f, 140.0f}, Engine::Vec2{0.0f, -215.0f});
    // Starts invisible. Both controllers get this same text for their floor captions, so a change
    // of its style shows in stage and tower fights.
    field.floorText->SetAlpha(0.0f);
    // Also registers the new component as the HUD that units look up when they are hit. Without
    // the option, damage numbers appear only if another HUD has been set.
    if (options.ownDamageText) {
        Engine::Node& numbers = hud.CreateChild("DamageText", Engine::ETransformKind::Rect);
        numbers.Stretch();
        field.damageText = &numbers.AddComponent<DamageText>();
        BattleHud::Set(field.damageText);
    }
    field.result = &BuildResult(*canvas);
    field.infinityResult = &BuildInfinityResult(*canvas);

    // The controllers come after the units, the background and the popups, since each is given
    // plain pointers to them. Both sit on the field's root, which the floor plaque counts on when
    // it uses that node to tell whether they still exist.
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
    // Only the tower's controller gets its result screen directly; the stage's gets the canvas
    // instead, and `field.result` is handed to the caller.
    field.infinity->resultUI = field.infinityResult;

    // The floor under way stays on a plaque on the ground while the caption fades.
    Engine::Node& badge =
        Skin::Centered(hud, "FloorBadge", {0.5f, 1.0f}, {360.0f, 84.0f}, {0.0f, -FloorBadge::kFromTop});
    // Slightly see-through, and on the badge's own node, because FloorBadge looks for the image
    // there when it shows or hides the plaque.
    Skin::Panel(badge, Engine::Color::Rgb(0x141A33, 200)).SetRaycastTarget(false);
    Engine::Node& badgeText = Skin::Full(badge, "Text");
    auto& floorBadge = badge.AddComponent<FloorBadge>();
    floorBadge.text = &Skin::Label(badgeText, "", 44.0f, Skin::kGold);
    // Set last because both controllers must exist by now; the plaque asks them every frame which
    // fight is running.
    floorBadge.battle = field.battle;
    floorBadge.infinity = field.infinity;
    return field;
}

} // namespace Varnel
