#include "engine/ui/Graphic.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIElement.h"
#include "game/app/LoadingUI.h"
#include "game/app/layout/GameLayouts.h"
#include "game/screens/layout/UISkin.h"

#include <array>
#include <cstdint>

namespace Varnel::Layout {

using namespace Varnel::UI::Skin;
using Engine::Color;
using Engine::Node;

void BuildNightSky(Node& parent) {
    Node& sky = Full(parent, "Sky");
    // Past the reference edges, so taller and wider screens are filled too.
    sky.Stretch({-400, -600}, {400, 600});
    auto& skyImage = Fill(sky, Color::White());
    static const Engine::Sprite kSky =
        VerticalGradient("NightSky", Color::Rgb(0x0E1230), Color::Rgb(0x3A2A6E));
    skyImage.SetSprite(kSky);
    skyImage.SetRaycastTarget(false);
    // A fixed scatter, so every screenshot is the same.
    std::uint32_t seed = 0x2F6E2B1;
    Node& stars = Full(parent, "Stars");
    for (int i = 0; i < 46; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float x = static_cast<float>(seed % 1080u);
        seed = seed * 1664525u + 1013904223u;
        const float y = static_cast<float>(seed % 1250u);
        const float size = 6.0f + static_cast<float>(seed % 5u) * 3.0f;
        // Placed across the sky's width, as a share of it, so a wide screen is starred to both edges.
        Node& star = stars.CreateChild("Star", Engine::ETransformKind::Rect);
        star.Place({x / 1080.0f, 1.0f}, {0.0f, 1.0f}, {size, size}, {0.0f, -y});
        auto& image = Fill(star, Color{255, 244, 214, static_cast<std::uint8_t>(120 + seed % 120u)});
        image.SetSprite(SoftDot());
        image.SetRaycastTarget(false);
    }
    // Where it stands on a 1080-wide sky, kept at that share of the width (clear of the tower when wide).
    Node& moon = parent.CreateChild("Moon", Engine::ETransformKind::Rect);
    moon.Place({885.0f / 1080.0f, 1.0f}, {0.5f, 0.5f}, {170, 170}, {0.0f, -645.0f});
    Fill(moon, Color::Rgb(0xFFF1C9)).SetSprite(SoftDot());
    Node& hills = Centered(parent, "Hills", {0.5f, 0.0f}, {2200, 760}, {0, 40});
    Fill(hills, Color::Rgb(0x1B1840)).SetSprite(SoftDot());
    Node& ground = Full(parent, "Ground");
    ground.SetAnchors({0, 0}, {1, 0});
    ground.SetOffsetMin({-400, -600});
    ground.SetOffsetMax({400, 200});
    Fill(ground, Color::Rgb(0x141233)).SetRaycastTarget(false);
}

Node& BuildTower(Node& parent, float height) {
    // Five floors narrowing upwards, lit windows, a golden crest: the tower the player breaks through.
    const float unit = height / 10.0f;
    Node& tower = Centered(parent, "Tower", {0.5f, 0.5f}, {unit * 5.0f, height});
    constexpr std::array<float, 5> kWidths{5.0f, 4.4f, 3.8f, 3.2f, 2.6f};
    float y = 0.0f;
    for (std::size_t i = 0; i < kWidths.size(); ++i) {
        const float w = kWidths[i] * unit;
        const float h = 1.55f * unit;
        Node& floor =
            Centered(tower, "Floor" + std::to_string(i + 1), {0.5f, 0.0f}, {w, h}, {0, y + h * 0.5f});
        Panel(floor, Color::Lerp(Color::Rgb(0x5B4A8E), Color::Rgb(0x8C6FC9), static_cast<float>(i) / 4.0f))
            .SetRaycastTarget(false);
        const int windows = static_cast<int>(kWidths[i]) - 1;
        for (int k = 0; k < windows; ++k) {
            const float wx = (static_cast<float>(k) - static_cast<float>(windows - 1) * 0.5f) * unit * 0.9f;
            Node& window =
                Centered(floor, "Window", {0.5f, 0.5f}, {unit * 0.42f, unit * 0.62f}, {wx, -unit * 0.05f});
            Panel(window, (i + static_cast<std::size_t>(k)) % 3 == 0 ? Color::Rgb(0x3A2F5E) : kGold)
                .SetRaycastTarget(false);
        }
        y += h - unit * 0.08f;
    }
    Node& crest = Centered(tower, "Crest", {0.5f, 0.0f}, {unit * 1.6f, unit * 1.6f}, {0, y + unit * 0.6f});
    Fill(crest, kGold).SetSprite(SoftDot());
    Node& glow = Centered(crest, "Glow", {0.5f, 0.5f}, {unit * 3.4f, unit * 3.4f});
    auto& glowImage = Fill(glow, Color{255, 210, 90, 70});
    glowImage.SetSprite(SoftDot());
    glowImage.SetRaycastTarget(false);
    glow.SetSiblingIndex(0);
    return tower;
}

LoadingUI& BuildLoadingImage(Node& canvas, bool shown) {
    Node& loading = Full(canvas, "Loading");
    loading.SetActive(shown);
    auto& element = loading.AddComponent<Engine::UIElement>("Loading", "SceneMain");
    element.SetShowAnimation(Engine::EViewAnimation::Fade, 0.15f);
    element.SetHideAnimation(Engine::EViewAnimation::Fade, 0.15f);
    // It covers the screen while a request is out, so nothing under it can be pressed.
    Node& dim = Full(loading, "Dim");
    dim.Stretch({-2000, -2000}, {2000, 2000});
    Fill(dim, Color::Rgb(0x000000, 110));
    Node& badge = Centered(loading, "Badge", {0.5f, 0.5f}, {240, 240});
    Panel(badge, Color::Rgb(0x141A33, 220)).SetRaycastTarget(false);
    Node& spinner = Centered(badge, "Spinner", {0.5f, 0.5f}, {170, 170});
    auto& image = Fill(spinner, kGold);
    image.SetSprite(Spinner());
    image.SetRaycastTarget(false);
    auto& screen = loading.AddComponent<LoadingUI>();
    screen.rectComponent = &spinner;
    screen.imageComp = &image;
    return screen;
}

} // namespace Varnel::Layout
