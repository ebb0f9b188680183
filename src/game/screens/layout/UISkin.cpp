/*
 * Paints the interface's sprites in code and builds the basic widgets from them. Paint fills an
 * image by asking a shading function for each pixel, mostly with RoundedCoverage for smooth edges
 * and Grey for the colour; shared sprites are painted on first use and kept for the run. The
 * widget helpers layer upwards: Box, Centered and Full place a node, Fill, Panel and Label draw on
 * it, and MakeButton, Card and Backdrop combine those.
 */
#include "game/screens/layout/UISkin.h"

#include "engine/render/Image.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "game/screens/LocalizedText.h"
#include "game/screens/OnClickAction.h"

#include <algorithm>
#include <cmath>

namespace Varnel::UI::Skin {

namespace {

using Engine::Color;
using Engine::Image;
using Engine::Sprite;

// Finds the nearest point of the rectangle inset by `radius` and compares the distance to it with
// the radius, fading over one pixel. In a 72 square with radius 26, the pixel at (0.5, 36.5) is
// 25.5 away and fully covered, while the corner pixel at (0.5, 0.5) is about 36 away and gets 0.
// Neither side may be shorter than twice the radius, or std::clamp gets its bounds reversed.
float RoundedCoverage(float x, float y, float w, float h, float radius) {
    const float cx = std::clamp(x, radius, w - radius);
    const float cy = std::clamp(y, radius, h - radius);
    return std::clamp(radius - std::hypot(x - cx, y - cy) + 0.5f, 0.0f, 1.0f);
}

Sprite Make(std::shared_ptr<Image> image, const char* name) {
    Sprite sprite;
    sprite.image = std::move(image);
    sprite.name = name;
    return sprite;
}

// `shade` receives pixel centres, so x runs from 0.5 to w - 0.5 and shapes symmetric about w / 2
// come out symmetric in the image.
template <typename Shade> Sprite Paint(int w, int h, const char* name, Shade shade) {
    auto image = Image::Filled(w, h, Color::Clear(), name);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            image->SetPixel(x, y, shade(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
    }
    return Make(std::move(image), name);
}

// Both inputs are clamped before the cast, which would otherwise be undefined for values out of
// range; adding 0.5 rounds to the nearest step, so 0.5 becomes 128.
Color Grey(float level, float alpha) {
    const auto v = static_cast<std::uint8_t>(std::clamp(level, 0.0f, 1.0f) * 255.0f + 0.5f);
    return {v, v, v, static_cast<std::uint8_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f)};
}

} // namespace

const Sprite& RoundPanel() {
    static const Sprite sprite = Paint(72, 72, "UIRoundPanel", [](float x, float y) {
        const float outer = RoundedCoverage(x, y, 72, 72, 26.0f);
        // A light band along the top edge gives the panel some depth once tinted.
        const float shade = y < 10.0f ? 1.0f : 0.93f + 0.07f * (1.0f - y / 72.0f);
        return Grey(shade, outer);
    });
    return sprite;
}

const Sprite& SoftDot() {
    static const Sprite sprite = Paint(64, 64, "UISoftDot", [](float x, float y) {
        const float d = std::hypot(x - 32.0f, y - 32.0f);
        // Opaque up to 30.5 pixels from the centre and clear from 31.5, so the edge stays inside
        // the 64 pixel image.
        return Grey(1.0f, std::clamp(31.5f - d, 0.0f, 1.0f));
    });
    return sprite;
}

// One pixel wide, since only the rows differ. Rows are sampled at their centres, so the first is
// about 0.004 of the way to `bottom` and the last about 0.996. Unlike the shared sprites, each
// call makes a new image.
Sprite VerticalGradient(const char* name, Color top, Color bottom) {
    constexpr int kRows = 128;
    auto image = Image::Filled(1, kRows, Color::Clear(), name);
    for (int y = 0; y < kRows; ++y)
        image->SetPixel(0, y,
                        Color::Lerp(top, bottom, (static_cast<float>(y) + 0.5f) / static_cast<float>(kRows)));
    return Make(std::move(image), name);
}

const Sprite& Spinner() {
    static const Sprite sprite = Paint(128, 128, "UISpinner", [](float x, float y) {
        const float dx = x - 64.0f;
        const float dy = y - 64.0f;
        const float d = std::hypot(dx, dy);
        // The ring is solid between 44.5 and 59.5 pixels from the centre and gone at 43.5 and
        // 60.5.
        const float ring = std::clamp(std::min(d - 44.0f, 60.0f - d) + 0.5f, 0.0f, 1.0f);
        // The arc brightens towards its head, a comet going round.
        const float angle = std::atan2(dy, dx) / 6.2831853f + 0.5f;
        // `angle` runs from 0 to 1 over a full turn, so opacity climbs from 0.18 at the tail to 1
        // at the head; halfway round it is 0.385.
        return Grey(1.0f, ring * (0.18f + 0.82f * angle * angle));
    });
    return sprite;
}

const Sprite& Hand() {
    static const Sprite sprite = Paint(96, 120, "UIHand", [](float x, float y) {
        // A finger pointing up-left over a rounded palm.
        const float finger = RoundedCoverage(x - 10.0f, y - 4.0f, 26.0f, 70.0f, 13.0f);
        const float palm = RoundedCoverage(x - 10.0f, y - 50.0f, 78.0f, 64.0f, 24.0f);
        const float cover = std::max(finger, palm);
        // The same two shapes grown by 4 pixels on every side, radius included, which leaves an
        // even dark outline wherever the white hand does not cover.
        const float rim = std::max(RoundedCoverage(x - 6.0f, y, 34.0f, 78.0f, 17.0f),
                                   RoundedCoverage(x - 6.0f, y - 46.0f, 86.0f, 72.0f, 28.0f));
        if (cover > 0.0f) return Grey(1.0f, std::max(cover, 0.0f));
        return Color{40, 30, 20, static_cast<std::uint8_t>(rim * 230.0f)};
    });
    return sprite;
}

Engine::Node& Box(Engine::Node& parent, std::string name, float x, float y, float w, float h) {
    Engine::Node& node = parent.CreateChild(std::move(name), Engine::ETransformKind::Rect);
    // Callers measure y downwards from the parent's top left corner while the layout's y points
    // up, hence the sign: a y of 30 is placed at -30.
    node.Place({0, 1}, {0, 1}, {w, h}, {x, -y});
    return node;
}

Engine::Node& Centered(Engine::Node& parent, std::string name, Engine::Vec2 anchor, Engine::Vec2 size,
                       Engine::Vec2 offset) {
    Engine::Node& node = parent.CreateChild(std::move(name), Engine::ETransformKind::Rect);
    node.Place(anchor, {0.5f, 0.5f}, size, offset);
    return node;
}

Engine::Node& Full(Engine::Node& parent, std::string name) {
    Engine::Node& node = parent.CreateChild(std::move(name), Engine::ETransformKind::Rect);
    node.Stretch();
    return node;
}

Engine::ImageView& Fill(Engine::Node& node, Color color) {
    auto& image = node.AddComponent<Engine::ImageView>();
    image.SetColor(color);
    return image;
}

Engine::ImageView& Panel(Engine::Node& node, Color color) {
    auto& image = Fill(node, color);
    image.SetSprite(RoundPanel());
    // Sliced drawing keeps the rounded corners at their own size while the middle stretches, so
    // one small sprite serves panels of any size.
    image.SetType(Engine::EImageType::Sliced);
    image.SetSliceBorder(kPanelBorder, kPanelBorder, kPanelBorder, kPanelBorder);
    return image;
}

Engine::Text& Label(Engine::Node& node, std::string text, float size, Color color, Engine::EHAlign align,
                    Engine::EVAlign valign) {
    auto& label = node.AddComponent<Engine::Text>(std::move(text), size);
    label.SetColor(color);
    label.SetAlignment(align, valign);
    label.SetWrap(true);
    // A label often sits on a button, and the touch has to reach the button rather than its
    // caption.
    label.SetRaycastTarget(false);
    return label;
}

Engine::Text& TermLabel(Engine::Node& node, std::string key, float size, Color color, Engine::EHAlign align,
                        Engine::EVAlign valign) {
    auto& label = Label(node, "", size, color, align, valign);
    node.AddComponent<LocalizedText>(std::move(key));
    return label;
}

Engine::Button& MakeTermButton(Engine::Node& node, std::string key, Color color, float textSize) {
    auto& button = MakeButton(node, "", color, textSize);
    // Relies on MakeButton naming its caption node "Text"; under another name the key would be
    // dropped silently and the button would stay blank.
    if (Engine::Node* text = node.Find("Text")) text->AddComponent<LocalizedText>(std::move(key));
    return button;
}

Engine::Button& MakeButton(Engine::Node& node, std::string caption, Color color, float textSize) {
    // The lip: the same shape, darker, a little lower.
    Engine::Node& lip = node.CreateChild("Lip", Engine::ETransformKind::Rect);
    lip.Stretch({0, -10}, {0, -4});
    Panel(lip, Color::Lerp(color, Color::Black(), 0.45f)).SetRaycastTarget(false);
    auto& face = Panel(node, color);
    Engine::Node& shine = node.CreateChild("Shine", Engine::ETransformKind::Rect);
    shine.SetAnchors({0, 1}, {1, 1});
    shine.SetPivot({0.5f, 1.0f});
    // With the anchors along the top edge, these offsets make a strip 18 high, from 8 to 26 below
    // the top and 18 in from each side.
    shine.SetOffsetMin({18, -26});
    shine.SetOffsetMax({-18, -8});
    Panel(shine, Color{255, 255, 255, 70}).SetRaycastTarget(false);
    Engine::Node& text = node.CreateChild("Text", Engine::ETransformKind::Rect);
    text.Stretch({16, 4}, {-16, -4});
    Label(text, std::move(caption), textSize, kLight);
    auto& button = node.AddComponent<Engine::Button>();
    // The face is on the button's own node and is the one graphic here not taken out of raycasts,
    // so it both receives the press and serves as the button's target graphic.
    button.SetTargetGraphic(&face);
    return button;
}

// Built from back to front as siblings, so content goes into the returned node and not the rim or
// shadow. The extra 16 shows as a rim of 8 on each side; the shadow, 14 lower, reaches 22 below
// the card.
Engine::Node& Card(Engine::Node& parent, Engine::Vec2 size, Engine::Vec2 offset) {
    Engine::Node& shadow = Centered(parent, "PanelShadow", {0.5f, 0.5f}, size + Engine::Vec2{16, 16},
                                    offset + Engine::Vec2{0, -14});
    Panel(shadow, Color{0, 0, 0, 90}).SetRaycastTarget(false);
    Engine::Node& rim = Centered(parent, "PanelRim", {0.5f, 0.5f}, size + Engine::Vec2{16, 16}, offset);
    Panel(rim, kPanelEdge).SetRaycastTarget(false);
    Engine::Node& card = Centered(parent, "Panel", {0.5f, 0.5f}, size, offset);
    Panel(card, kPanel);
    return card;
}

Engine::Node& Backdrop(Engine::Node& popup) {
    Engine::Node& backdrop = Full(popup, "Background");
    // Far beyond the canvas, so tall and wide screens are dimmed edge to edge.
    backdrop.Stretch({-2000, -2000}, {2000, 2000});
    // The fill does more than dim: it gives the node a graphic for taps to hit, which the
    // OnClickAction then passes on.
    Fill(backdrop, kDim);
    backdrop.AddComponent<OnClickAction>();
    return backdrop;
}

} // namespace Varnel::UI::Skin
