// The main scene's frame: the canvas and its backdrop, the subsystems' parts, then the shared popups
// over them, the advertising driver and the driver.
#include "engine/object/Scene.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "game/ads/RewardAds.h"
#include "game/app/GameServices.h"
#include "game/app/MainSceneParts.h"
#include "game/app/SceneMain.h"
#include "game/app/layout/GameLayouts.h"
#include "game/screens/TutorialUI.h"
#include "game/screens/layout/DialogLayouts.h"
#include "game/screens/layout/UISkin.h"

namespace Varnel::Layout {

namespace {

using namespace Varnel::UI::Skin;
using Engine::Node;

const std::string kCategory = "SceneMain";

// What the main scene shows when no subsystem has added a main screen.
void BuildEmptyMain(Node& canvas) {
    Node& main = Full(canvas, "Main");
    BuildTower(main, 900).SetAnchoredPosition({0, -80});
    Node& title = Centered(main, "Title", {0.5f, 1.0f}, {1000, 160}, {0, -300});
    Label(title, "FLOORBREAKER", 110, kGold);
}

// Stretched over its parent, and so on up to the canvas: it covers the whole screen.
bool FillsCanvas(const Node& node, const Node& canvas) {
    for (const Node* at = &node; at != &canvas; at = at->Parent()) {
        if (at == nullptr || at->AnchorMin() != Engine::Vec2{0, 0} || at->AnchorMax() != Engine::Vec2{1, 1} ||
            at->OffsetMin() != Engine::Vec2{0, 0} || at->OffsetMax() != Engine::Vec2{0, 0} ||
            at->LocalScale() != Engine::Vec2{1, 1} || at->LocalRotation() != 0.0f)
            return false;
    }
    return true;
}

// Every picture on a shown node of the scene, once each, and the plain pictures that fill the screen.
void GatherPictures(const Engine::Scene& scene, const Node& canvas, GameServices& services) {
    services.mainScenePictures.clear();
    services.mainSceneBackdrops.clear();
    const auto add = [&services](const Engine::Sprite& sprite) {
        if (!sprite.Valid()) return;
        for (const auto& known : services.mainScenePictures) {
            if (known->Id() == sprite.image->Id()) return;
        }
        services.mainScenePictures.push_back(sprite.image);
    };
    scene.Walk(Engine::EFind::ActiveOnly, [&](const Node& node) {
        for (const auto* view : node.GetComponents<Engine::ImageView>()) {
            add(view->GetSprite());
            if (view->GetSprite().Valid() && view->Type() == Engine::EImageType::Simple &&
                !view->PreserveAspect() && view->GetColor() == Engine::Color::White() &&
                FillsCanvas(node, canvas))
                services.mainSceneBackdrops.push_back(view->GetSprite());
        }
        for (const auto* renderer : node.GetComponents<Engine::SpriteRenderer>())
            add(renderer->GetSprite());
        return true;
    });
}

} // namespace

void BuildSceneMain(Engine::Scene& scene, GameServices& services) {
    Node& canvas = scene.CreateRoot("MasterCanvas", Engine::ETransformKind::Rect);
    canvas.AddComponent<Engine::Canvas>();
    // With parts, the battle field is the backdrop; a canvas-wide sky would hide it.
    if (MainSceneParts::All().empty()) BuildNightSky(Full(canvas, "Backdrop"));

    TutorialTargets targets;
    MainSceneContext context{scene, canvas, kCategory, services, targets};
    for (const auto& [name, part] : MainSceneParts::All())
        part(context);
    if (MainSceneParts::All().empty()) BuildEmptyMain(canvas);

    // The tutorial's overlay goes under the message boxes: a box shown during a step must take its taps.
    auto& tutorial = UI::Layout::BuildTutorial(canvas);
    tutorial.inventoryBtn = targets.inventoryBtn;
    tutorial.itemdragRect = targets.itemdragRect;
    tutorial.stageBtn = targets.stageBtn;
    tutorial.stage01Btn = targets.stage01Btn;
    tutorial.battleStart = targets.battleStart;
    tutorial.itemcombine = targets.itemcombine;
    UI::Layout::BuildMessageBoxOK(canvas);
    UI::Layout::BuildMessageBoxYESNO(canvas);
    UI::Layout::BuildToast(canvas);
    BuildLoadingImage(canvas, /*shown=*/false);

    scene.CreateRoot(RewardAds::kObjectName).AddComponent<RewardAds>();
    scene.CreateRoot("SceneMain").AddComponent<SceneMain>();
    GatherPictures(scene, canvas, services);
}

} // namespace Varnel::Layout
