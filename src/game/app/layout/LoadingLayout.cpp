// The loading scene: drawn over the start scene while the main scene loads behind it; the tower, a
// progress bar that fills in one second, and a tip.
#include "engine/object/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/app/GameServices.h"
#include "game/app/SceneLoading.h"
#include "game/app/layout/GameLayouts.h"
#include "game/screens/layout/UISkin.h"

namespace Varnel::Layout {

namespace {

using namespace Varnel::UI::Skin;
using Engine::Color;
using Engine::Node;

// Above the start scene's canvas, which stays loaded under it.
constexpr int kLoadingSortOrder = 10;

} // namespace

void BuildSceneLoading(Engine::Scene& scene, GameServices&) {
    Node& canvas = scene.CreateRoot("MasterCanvas", Engine::ETransformKind::Rect);
    canvas.AddComponent<Engine::Canvas>().SetSortOrder(kLoadingSortOrder);
    // First, so the backdrop covers it.
    Node& prepare = Full(canvas, "Prepare");
    Node& background = Full(canvas, "Background");
    BuildNightSky(background);
    // It blocks every tap meant for the scene underneath.
    background.AddComponent<Engine::ImageView>().SetColor(Color::Clear());
    BuildTower(background, 620).SetAnchoredPosition({0, 80});

    Node& caption = Centered(canvas, "Caption", {0.5f, 0.0f}, {900, 80}, {0, 500});
    TermLabel(caption, "Loading_Text", 52, kLight);

    Node& bar = Centered(canvas, "Progress", {0.5f, 0.0f}, {860, 64}, {0, 400});
    Panel(bar, Color::Rgb(0x0B0D22)).SetRaycastTarget(false);
    Node& fillArea = Full(bar, "FillArea");
    fillArea.Stretch({8, 8}, {-8, -8});
    Node& fill = Full(fillArea, "Fill");
    Panel(fill, kGold).SetRaycastTarget(false);
    auto& slider = bar.AddComponent<Engine::Slider>();
    slider.SetInteractable(false);
    slider.SetFillRect(&fill);
    slider.SetValueWithoutNotify(0.0f);

    Node& tip = Centered(canvas, "Tip", {0.5f, 0.0f}, {900, 160}, {0, 230});
    TermLabel(tip, "Loading_Tip", 40, Color::Rgb(0xC9C1F0));

    Node& driverNode = scene.CreateRoot("SceneLoading");
    auto& driver = driverNode.AddComponent<SceneLoading>();
    driver._progress = &slider;
    driver._prepare = &prepare;
}

} // namespace Varnel::Layout
