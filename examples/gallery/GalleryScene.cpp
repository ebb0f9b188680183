// The gallery's layout (top to bottom): the battle strip seen by the world camera, buttons, toggles,
// sliders, texts, images, colour gradients, a recycling list beside a staggered grid, and a cut-out
// overlay; plus a popup that the "Open popup" button shows through the view manager.
#include "gallery/GalleryScene.h"

#include "engine/anim/CameraShake.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/anim/Tween.h"
#include "engine/object/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CutoutOverlay.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/RecyclingView.h"
#include "engine/ui/SafeArea.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIElement.h"
#include "engine/ui/ViewManager.h"
#include "gallery/GalleryArt.h"

#include <array>
#include <cmath>
#include <string>

namespace Engine {

namespace {

// Serves both as the camera's clear colour and as the canvas backdrop, so the area around the
// battle strip keeps one tone when this value changes.
constexpr Color kBackground = Color::Rgb(0x18222B);
constexpr Color kSection = Color::Rgb(0x24313C);
constexpr Color kAccent = Color::Rgb(0x3C8CE7);
constexpr Color kWarm = Color::Rgb(0xF2994A);
constexpr Color kInk = Color::Rgb(0xF4F6F8);
constexpr Color kMuted = Color::Rgb(0x9AA8B5);

// A rect child placed by its top-left corner, y measured down from the parent's top edge.
Node& Box(Node& parent, std::string name, float x, float y, float w, float h) {
    // The y is negated because interface y grows upwards: a box asked for at y 8 sits at -8 from
    // the parent's top edge.
    Node& node = parent.CreateChild(std::move(name), ETransformKind::Rect);
    node.Place({0, 1}, {0, 1}, {w, h}, {x, -y});
    return node;
}

// Without a sprite the node becomes a plain coloured rectangle. With one, the 16 px border has to
// enclose the sprite's corners; the gallery panel's radius of 14 fits, while a larger radius would
// be stretched along the edges.
ImageView& Fill(Node& node, Color color, const Sprite* sliced = nullptr) {
    auto& image = node.AddComponent<ImageView>();
    image.SetColor(color);
    if (sliced != nullptr) {
        image.SetSprite(*sliced);
        image.SetType(EImageType::Sliced);
        image.SetSliceBorder(16, 16, 16, 16);
    }
    return image;
}

// The text gets a child node of its own, inset by 12 px at the sides and 6 px above and below, so
// it can lie over an image on the parent. The returned component lets callers restyle or move it.
Text& Label(Node& parent, std::string text, float size, Color color, EHAlign align = EHAlign::Center,
            EVAlign valign = EVAlign::Middle) {
    Node& node = parent.CreateChild("Label", ETransformKind::Rect);
    node.Stretch({12, 6}, {-12, -6});
    auto& label = node.AddComponent<Text>(std::move(text), size);
    label.SetColor(color);
    label.SetAlignment(align, valign);
    return label;
}

Button& MakeButton(Node& parent, std::string name, const std::string& caption, float x, float y, float w,
                   float h, Color color, const Sprite& panel) {
    Node& node = Box(parent, std::move(name), x, y, w, h);
    Fill(node, color, &panel);
    Label(node, caption, 40, kInk);
    return node.AddComponent<Button>();
}

// The mark is made before the caption, which keeps the caption the later sibling. The starting
// state is set without notifying, so building the scene does not look like a user's tap. Callers
// that want a group join it through the returned toggle.
Toggle& MakeToggle(Node& parent, std::string name, const std::string& caption, float x, float y, float w,
                   float h, const Sprite& panel, bool on) {
    Node& node = Box(parent, std::move(name), x, y, w, h);
    Fill(node, kSection, &panel);
    Node& mark = node.CreateChild("On", ETransformKind::Rect);
    mark.Stretch({6, 6}, {-6, -6});
    Fill(mark, kAccent, &panel);
    Label(node, caption, 38, kInk);
    auto& toggle = node.AddComponent<Toggle>();
    toggle.SetIsOnWithoutNotify(on);
    toggle.SetCheckmark(&mark);
    return toggle;
}

// Sections are 1040 wide at x 20, which leaves 20 px on both sides of the 1080 column. Their y and
// height are set by hand with 10 px between neighbours: Buttons ends at 380 + 140 = 520 and
// Toggles starts at 530. A section that grows must push all later ones down. Boxes inside count
// from the section's own top-left corner, below the title.
Node& Section(Node& canvas, const char* name, const char* title, float y, float h) {
    Node& node = Box(canvas, name, 20, y, 1040, h);
    Label(node, title, 26, kMuted, EHAlign::Left, EVAlign::Top).GetNode().Stretch({16, 0}, {0, -4});
    return node;
}

// A single burst of 28 sparks flies out in all directions and is pulled down by gravity. Sizes
// shrink and the end colour has alpha 0, so sparks fade away rather than pop out. The longest
// lived lasts 0.9 s.
std::shared_ptr<const EffectDefinition> SparkEffect() {
    auto effect = std::make_shared<EffectDefinition>();
    effect->name = "GallerySpark";
    effect->duration = 0.1f;
    EmitterDefinition sparks;
    sparks.name = "sparks";
    sparks.burst = 28;
    sparks.lifetime = {0.5f, 0.9f};
    sparks.speed = {1.2f, 3.2f};
    sparks.angle = {0.0f, 360.0f};
    sparks.startSize = {0.22f, 0.34f};
    sparks.endSize = {0.02f, 0.05f};
    sparks.gravity = {0.0f, -3.0f};
    sparks.startColor = Color::Rgb(0xFFD36B);
    sparks.endColor = Color{230, 80, 40, 0};
    sparks.blend = EBlend::Additive;
    effect->emitters.push_back(sparks);
    return effect;
}

// Runs the gallery's motion: once at start and again on "Replay".
class GalleryDirector : public Component {
public:
    // The director does not own these. BuildWorld, BuildControls and BuildTexts fill them in, and
    // Showcase uses all but the camera without a null check, so the builders must have run before
    // Start.
    Slider* slider = nullptr;
    ImageView* progress = nullptr;
    Text* fading = nullptr;
    Node* hero = nullptr;
    Node* monster = nullptr;
    CameraShake* shake = nullptr;
    Camera* camera = nullptr;
    ParticleSystem* sparks = nullptr;

    void Showcase() {
        // Pressing Replay in mid-walk would otherwise leave the old move, with its callback,
        // pulling the hero against the new one.
        Tweens().KillAll();
        // Each widget goes back to its first value before its tween starts, so a replay looks like
        // the first run.
        slider->SetValue(0.0f);
        Tweens().SliderValue(*slider, 0.7f, 1.5f);
        progress->SetFillAmount(0.0f);
        // The progress bar is an image, not a slider, so a plain value tween drives its fill
        // amount through a callback. The callback holds this, so the director must live as long as
        // the tween.
        Tweens().Value(0.0f, 0.6f, 1.2f, [this](float v) { progress->SetFillAmount(v); });
        fading->SetAlpha(1.0f);
        Tweens().Fade(*fading, 0.35f, 1.5f);
        // The same spot as the hero's position in BuildWorld; if the two differ, the hero jumps
        // when the show starts.
        const Vec2 home{-2.2f, 3.35f};
        hero->SetWorldPosition(home);
        // Walk up to the monster, strike (shake and sparks), walk back.
        Tweens().MoveTo(*hero, {monster->WorldPosition().x - 1.0f, home.y}, 1.0f, [this, home] {
            // Runs on arrival, after 1 s. With the monster at x 2.2 the hero stops at 1.2, and the
            // walk home takes another second. home is captured by value because Showcase has
            // returned long before.
            shake->Earthquake(0.5f);
            // The emitter is moved before it plays, so the burst starts 0.7 above the monster's
            // feet, on the upper part of a figure about 1.07 tall.
            sparks->GetNode().SetWorldPosition(monster->WorldPosition() + Vec2{0.0f, 0.7f});
            sparks->Play();
            Tweens().MoveTo(*hero, home, 1.0f);
        });
    }

protected:
    void Start() override { Showcase(); }
    // The battle strip stays under the top of the screen, however tall the screen is: the view's top
    // edge is held at world y 5.
    void LateUpdate() override {
        if (camera == nullptr) return;
        // Half the screen height in world units is taken off the fixed top edge. At 192 pixels per
        // unit, a 1920 px screen gives y 0 and a 2400 px screen gives 5 - 6.25 = -1.25. The
        // position is set outright each frame, so a move of this node made earlier in the frame
        // does not last.
        camera->GetNode().SetWorldPosition({0.0f, 5.0f - Screen::Height() * 0.5f / camera->PixelsPerUnit()});
    }
};

// Builds what the camera sees and hands the moving parts to the director. Sorting orders fix the
// depth: sky at -10, ground at -5, the figures at the default and sparks at 10 in front.
void BuildWorld(Scene& scene, GalleryDirector& director) {
    Node& cameraNode = scene.CreateRoot("Main Camera");
    cameraNode.SetTag("MainCamera");
    auto& camera = cameraNode.AddComponent<Camera>();
    camera.SetOrthographicSize(5.0f);
    camera.SetBackgroundColor(kBackground);
    director.shake = &cameraNode.AddComponent<CameraShake>();
    director.camera = &camera;

    Node& field = scene.CreateRoot("Field");
    // The strip the canvas leaves open: world y 3.125 to 5 with the camera at the origin.
    Node& sky = field.CreateChild("Sky");
    // Centred on 4.3 and 1.9 tall, the sky covers 3.35 to 5.25 and so reaches past the view's top
    // edge at 5.
    sky.SetWorldPosition({0.0f, 4.3f});
    auto& skyRenderer = sky.AddComponent<SpriteRenderer>();
    skyRenderer.SetSize({12.0f, 1.9f});
    skyRenderer.GetMaterial().SetColor("_ColorHigh", Color::Rgb(0x3E6A8C));
    skyRenderer.GetMaterial().SetColor("_ColorLow", Color::Rgb(0x9AC2C9));
    skyRenderer.SetSortingOrder(-10);
    Node& ground = field.CreateChild("Ground");
    // The ground spans 3.25 to 3.55, so figures with their feet at 3.35 stand within it rather
    // than on its upper edge.
    ground.SetWorldPosition({0.0f, 3.4f});
    auto& groundRenderer = ground.AddComponent<SpriteRenderer>();
    groundRenderer.SetSize({12.0f, 0.3f});
    groundRenderer.SetColor(Color::Rgb(0x4E6B3A));
    groundRenderer.SetSortingOrder(-5);

    Node& hero = field.CreateChild("Hero");
    hero.SetWorldPosition({-2.2f, 3.35f});
    hero.AddComponent<SpriteRenderer>().SetSprite(
        GalleryArt::Figure(Color::Rgb(0x3C8CE7), Color::Rgb(0xF5D0A9)));
    Node& monster = field.CreateChild("Monster");
    monster.SetWorldPosition({2.2f, 3.35f});
    auto& monsterRenderer = monster.AddComponent<SpriteRenderer>();
    monsterRenderer.SetSprite(GalleryArt::Figure(Color::Rgb(0x8E3B46), Color::Rgb(0xB7D36B)));
    monsterRenderer.SetFlipX(true);

    Node& sparks = field.CreateChild("Sparks");
    auto& particles = sparks.AddComponent<ParticleSystem>();
    // The burst belongs to the strike; playing on awake would fire it at the node's first position
    // before the hero has moved.
    particles.SetPlayOnAwake(false);
    particles.SetEffect(SparkEffect(), {GalleryArt::SoftDot()});
    particles.SetSortingOrder(10);

    director.hero = &hero;
    director.monster = &monster;
    director.sparks = &particles;
}

void BuildControls(Node& canvas, GalleryDirector& director, const Sprite& panel) {
    Node& buttons = Section(canvas, "Buttons", "Buttons", 380, 140);
    MakeButton(buttons, "Normal", "Button", 16, 44, 300, 84, kAccent, panel);
    MakeButton(buttons, "Disabled", "Disabled", 336, 44, 300, 84, kAccent, panel).SetInteractable(false);
    auto& open = MakeButton(buttons, "OpenPopup", "Open popup", 656, 44, 368, 84, kWarm, panel);
    // The subscription is kept on the button itself, which ties the handler's life to the
    // button's. The two names must equal those given to the UIElement in BuildPopup, or the popup
    // is not found.
    open.Subscriptions() += open.OnClick([] { Views().Show("GalleryPopup", "Gallery", true, false); });

    Node& toggles = Section(canvas, "Toggles", "Toggle group and toggle", 530, 140);
    // Only the first tab starts on, so the group begins with a single choice. Sound is left out of
    // the group and switches independently.
    auto& group = toggles.AddComponent<ToggleGroup>();
    const std::array<const char*, 3> tabs{"Stage", "Shop", "Items"};
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        // Tabs are 220 wide with 16 px between them, at x 16, 252 and 488. The last ends at 708,
        // clear of the Sound toggle at 760.
        MakeToggle(toggles, tabs[i], tabs[i], 16.0f + static_cast<float>(i) * 236.0f, 44, 220, 84, panel,
                   i == 0)
            .SetGroup(&group);
    }
    MakeToggle(toggles, "Sound", "Sound", 760, 44, 264, 84, panel, true);

    Node& sliders = Section(canvas, "Sliders", "Slider and progress", 680, 130);
    Node& track = Box(sliders, "Slider", 16, 58, 620, 44);
    Fill(track, kSection, &panel);
    Node& fill = track.CreateChild("Fill", ETransformKind::Rect);
    Fill(fill, kAccent, &panel);
    Node& handle = track.CreateChild("Handle", ETransformKind::Rect);
    // Only the handle's width is set here; the slider receives both rects below and places them
    // along the track.
    handle.SetSizeDelta({44, 0});
    Fill(handle, kInk, &panel);
    auto& slider = track.AddComponent<Slider>();
    slider.SetFillRect(&fill);
    slider.SetHandleRect(&handle);
    director.slider = &slider;
    Node& bar = Box(sliders, "Progress", 672, 58, 352, 44);
    Fill(bar, kSection, &panel);
    Node& barFill = bar.CreateChild("Fill", ETransformKind::Rect);
    barFill.Stretch({4, 4}, {-4, -4});
    auto& barImage = Fill(barFill, kWarm);
    // This bar shows its value through the fill amount, not by resizing its rect, so the image
    // type must stay Filled for the director's tween to be visible.
    barImage.SetType(EImageType::Filled);
    director.progress = &barImage;
}

void BuildTexts(Node& canvas, GalleryDirector& director) {
    Node& texts = Section(canvas, "Texts", "Text: alignment, colour, alpha fade, scripts", 820, 190);
    Node& left = Box(texts, "Left", 16, 40, 500, 70);
    Label(left, "Left aligned", 40, kInk, EHAlign::Left);
    Node& coloured = Box(texts, "Coloured", 524, 40, 500, 70);
    Label(coloured, "Coloured, right", 40, kWarm, EHAlign::Right);
    Node& fade = Box(texts, "Fading", 16, 112, 330, 70);
    director.fading = &Label(fade, "Fading out", 40, kInk, EHAlign::Left);
    Node& scripts = Box(texts, "Scripts", 346, 112, 678, 70);
    // One line mixes Cyrillic, Hangul and Chinese characters, so the font in use, with any
    // fallbacks, has to cover all three.
    Label(scripts, "Русский · 한국어 · 繁體中文", 40, kInk, EHAlign::Right);
}

void BuildImages(Node& canvas, const Sprite& panel) {
    Node& images = Section(canvas, "Images", "Image: stretched, keep aspect, sliced, filled", 1020, 210);
    const Sprite figure = GalleryArt::Figure(kWarm, Color::Rgb(0xF5D0A9));
    for (int i = 0; i < 4; ++i) {
        // Cells repeat every 254 px, 238 of width and a 16 px gap, so the fourth ends at 1016
        // within the 1040 section.
        Node& cell =
            Box(images, "Image" + std::to_string(i), 16.0f + static_cast<float>(i) * 254.0f, 40, 238, 158);
        Fill(cell, kSection, &panel);
        Node& picture = cell.CreateChild("Picture", ETransformKind::Rect);
        // The inset leaves 218 by 138 for the picture. The 64 by 96 figure is pulled to that shape
        // in the first cell, while keeping its aspect in the second makes it 92 wide at full
        // height.
        picture.Stretch({10, 10}, {-10, -10});
        auto& image = picture.AddComponent<ImageView>();
        switch (i) {
        case 0:
            image.SetSprite(figure);
            break;
        case 1:
            image.SetSprite(figure);
            image.SetPreserveAspect(true);
            break;
        case 2:
            image.SetSprite(panel);
            image.SetType(EImageType::Sliced);
            image.SetSliceBorder(16, 16, 16, 16);
            image.SetColor(kAccent);
            break;
        // Only i = 3 gets here: the figure again, with 0.6 of its height shown.
        default:
            image.SetSprite(figure);
            image.SetPreserveAspect(true);
            image.SetType(EImageType::Filled);
            image.SetFillMethod(EFillMethod::Vertical);
            image.SetFillAmount(0.6f);
            break;
        }
    }
}

void BuildGradients(Node& canvas, const Sprite& panel) {
    Node& cells = Section(canvas, "Gradients", "Colour gradient (two keys)", 1240, 150);
    const std::array<std::pair<const char*, Color>, 5> grades{{{"D", Color{200, 100, 100, 255}},
                                                               {"C", Color{200, 200, 100, 255}},
                                                               {"B", Color{100, 200, 100, 255}},
                                                               {"A", Color{100, 100, 200, 255}},
                                                               {"S", Color{200, 100, 100, 255}}}};
    for (std::size_t i = 0; i < grades.size(); ++i) {
        Node& cell = Box(cells, std::string("Grade") + grades[i].first,
                         16.0f + static_cast<float>(i) * 203.0f, 40, 187, 100);
        // The image itself stays white, leaving the colour to the gradient's two keys.
        Fill(cell, Color::White(), &panel);
        cell.AddComponent<ColorGradient>().SetKeys(Color::White(), grades[i].second);
        Label(cell, grades[i].first, 52, Color::Rgb(0x202A33));
    }
}

void BuildLists(Node& canvas, const Sprite& panel) {
    Node& lists = Section(canvas, "Lists", "Recycling list (snaps) and staggered grid", 1400, 300);

    Node& listNode = Box(lists, "List", 16, 40, 500, 250);
    Fill(listNode, kSection, &panel);
    auto& list = listNode.AddComponent<RecyclingList>();
    list.SetSnapEnabled(true);
    list.SetSpacing(8);
    // The panel is captured by value because the list may build rows after BuildGallery has
    // returned and its local sprite is gone. The template makes the widgets; the callback below
    // fills in their content.
    list.AddTemplate("", [panel](Node& root) {
        // A 76 px row plus 8 px spacing repeats every 84 px, so three rows take 244 of the view's
        // 250 px.
        root.SetSizeDelta({500, 76});
        Fill(root, Color::Rgb(0x31414F), &panel);
        Label(root, "", 36, kInk, EHAlign::Left);
    });
    list.InitListView(30, [](RecyclingList& l, int index) -> ListItem* {
        // Indices outside the list get no item. The limit repeats the count passed to
        // InitListView, so change both together.
        if (index < 0 || index >= 30) return nullptr;
        ListItem* item = l.NewListViewItem("");
        // A recycled row may still show its former index, so text and colour are both set on every
        // call. The lookups are not checked for null, so the template must keep its label and
        // image.
        item->GetNode().GetComponentInChildren<Text>()->SetText("Row " + std::to_string(index + 1));
        item->GetNode().GetComponent<ImageView>()->SetColor(index % 2 == 0 ? Color::Rgb(0x31414F)
                                                                           : Color::Rgb(0x2A3844));
        return item;
    });

    Node& gridNode = Box(lists, "Grid", 524, 40, 500, 250);
    Fill(gridNode, kSection, &panel);
    auto& grid = gridNode.AddComponent<StaggeredGrid>();
    grid.SetSpacing(10);
    grid.SetPadding(10, 10);
    grid.AddTemplate("", [panel](Node& root) {
        Fill(root, Color::White(), &panel);
        root.AddComponent<ColorGradient>();
        Label(root, "", 34, Color::Rgb(0x202A33));
    });
    grid.InitListView(
        24, GridViewLayoutParam{10.0f, 10.0f, 2, 230.0f}, [](StaggeredGrid& g, int index) -> ListItem* {
            if (index < 0 || index >= 24) return nullptr;
            ListItem* item = g.NewListViewItem("");
            Node& node = item->GetNode();
            // Heights run from 90 to 199 px and depend on the index alone: 0 gives 90, 1 gives
            // 143, 2 gives 196 and 3 gives 139. An item scrolled away and back therefore returns
            // at the same height. The width is the same 230 passed in the layout parameters.
            node.SetSizeDelta({230, 90.0f + static_cast<float>((index * 53) % 110)});
            node.GetComponent<ColorGradient>()->SetKeys(Color::White(), index % 3 == 0 ? kAccent
                                                                        : index % 3 == 1
                                                                            ? kWarm
                                                                            : Color::Rgb(0x6FCF97));
            node.GetComponentInChildren<Text>()->SetText("#" + std::to_string(index + 1));
            return item;
        });
}

void BuildCutout(Node& canvas, GalleryDirector& director, const Sprite& panel) {
    Node& area = Section(canvas, "Cutout", "Cut-out overlay", 1710, 200);
    MakeButton(area, "One", "One", 40, 110, 300, 76, kAccent, panel);
    auto& replay = MakeButton(area, "Replay", "Replay", 370, 110, 300, 76, kWarm, panel);
    // The director is captured by reference, so it must outlive this button; both are built into
    // the same scene.
    replay.Subscriptions() += replay.OnClick([&director] { director.Showcase(); });
    MakeButton(area, "Three", "Three", 700, 110, 300, 76, kAccent, panel);
    Node& overlayNode = area.CreateChild("Overlay", ETransformKind::Rect);
    // The overlay fills its parent, which is this section, so the rest of the gallery is not
    // covered. It is created after the three buttons and so lies over them.
    overlayNode.Stretch();
    auto& overlay = overlayNode.AddComponent<CutoutOverlay>();
    // Looks the button up by node name and dereferences the result, so the name must match the one
    // given above. The 10 px margin makes the hole 320 by 96 around a 300 by 76 button.
    overlay.FitHoleTo(*area.Find("Replay"), 10.0f);
    overlay.SetCaption("Tap the highlighted button", true);
    overlay.SetCaptionStyle(38, kInk);
}

// The popup hangs from the canvas root rather than the column, so its backdrop spans the full
// screen and not just the safe area. The backdrop is created before the box and stays behind it.
void BuildPopup(Node& canvas, const Sprite& panel) {
    Node& popup = canvas.CreateChild("GalleryPopup", ETransformKind::Rect);
    popup.Stretch();
    Node& backdrop = popup.CreateChild("Backdrop", ETransformKind::Rect);
    backdrop.Stretch();
    Fill(backdrop, Color{0, 0, 0, 150});
    Node& box = popup.CreateChild("Box", ETransformKind::Rect);
    box.Place({0.5f, 0.5f}, {820, 520});
    Fill(box, Color::Rgb(0x2E3D4A), &panel);
    Node& message = Box(box, "Message", 40, 40, 740, 280);
    Label(message, "A popup in the navigation history. The back key, a tap outside or Close shuts it.", 40,
          kInk);
    auto& close = MakeButton(box, "Close", "Close", 260, 380, 300, 96, kAccent, panel);
    // Close takes the same route as the back key, so both leave the navigation history in the same
    // state.
    close.Subscriptions() += close.OnClick([] { Views().BackButtonEvent(); });
    auto& element = popup.AddComponent<UIElement>("GalleryPopup", "Gallery");
    element.SetShowAnimation(EViewAnimation::Pop, 0.25f);
    element.SetHideAnimation(EViewAnimation::Fade, 0.2f);
    Views().CloseOnBackgroundTap(backdrop);
    // Called last, when the children and both animations are in place.
    element.Init();
}

// The director comes first because the builders store their widgets in it or bind it to a button.
// The world follows, then the canvas with its sections from top to bottom, and the popup last so
// that it lies above them all.
void BuildGallery(Scene& scene) {
    Node& director = scene.CreateRoot("Gallery");
    auto& showcase = director.AddComponent<GalleryDirector>();
    BuildWorld(scene, showcase);

    Node& root = scene.CreateRoot("Canvas", ETransformKind::Rect);
    root.AddComponent<Canvas>();
    // The screen's aspect follows the phone: a 1080-wide column in the middle of the safe area holds
    // the widgets, top down; a taller screen leaves more backdrop below, a wider one more at the sides.
    // Everything below the battle strip sits on one backdrop, to the bottom of the screen.
    Node& backdrop = root.CreateChild("Backdrop", ETransformKind::Rect);
    // The top 360 px stay open for the battle strip. On a 1920 px screen at 192 pixels per unit
    // that is 1.875 world units, the span from 3.125 to 5.
    backdrop.Stretch({0.0f, 0.0f}, {0.0f, -360.0f});
    Fill(backdrop, kBackground);
    Node& safe = root.CreateChild("Safe", ETransformKind::Rect);
    safe.AddComponent<SafeArea>();
    Node& canvas = safe.CreateChild("Column", ETransformKind::Rect);
    // Both x anchors sit in the middle, so the width comes from the size delta of 1080. The y
    // anchors span the parent, so a delta of 0 means the full height of the safe area.
    canvas.SetAnchors({0.5f, 0.0f}, {0.5f, 1.0f});
    canvas.SetPivot({0.5f, 1.0f});
    canvas.SetSizeDelta({1080.0f, 0.0f});
    Node& title = Box(canvas, "Title", 0, 8, 1080, 90);
    Label(title, "Widget gallery", 56, kInk).SetColor(Color{255, 255, 255, 235});

    const Sprite panel = GalleryArt::Panel();
    BuildControls(canvas, showcase, panel);
    BuildTexts(canvas, showcase);
    BuildImages(canvas, panel);
    BuildGradients(canvas, panel);
    BuildLists(canvas, panel);
    BuildCutout(canvas, showcase, panel);
    BuildPopup(root, panel);
}

} // namespace

void RegisterGalleryScene(SceneManager& scenes) {
    // Passes the builder as a function; nothing is created by this call itself.
    scenes.Register(kGalleryScene, BuildGallery);
}

int GallerySettleFrames() {
    // Counts frames at 60 a second, rounds a part frame up and adds one: 2.5 s would give 151. The
    // hero's walk out and back alone takes 2 s, so longer motion in Showcase may call for a larger
    // constant.
    return static_cast<int>(std::ceil(kGallerySettleSeconds * 60.0)) + 1;
}

} // namespace Engine
