// Camera conversions, the canvas in a camera's world, hit-testing through the cut-out overlay,
// particles that remove themselves, and scene-component singletons.
#include "EngineFixture.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/input/EventSystem.h"
#include "engine/object/SingletonMonoHost.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CutoutOverlay.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/UIMath.h"

#include <array>
#include <map>
#include <set>

namespace EngineTest {
namespace {

using Engine::Node;
using Engine::Vec2;

// Compares each axis with an absolute tolerance of 0.001, as the conversions go through float
// arithmetic. The same bound serves world units and pixels.
void ExpectNear(Vec2 actual, Vec2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}

TEST_F(EngineFixture, BattleCameraConvertsBetweenWorldScreenAndViewport) {
    Node& node = LiveNode("Camera");
    node.SetWorldPosition({1, 2});
    auto& camera = node.AddComponent<Engine::Camera>();
    camera.SetOrthographicSize(5);
    // The orthographic size is half the visible height. With a 1080 by 1920 screen the aspect is
    // 0.5625, so half the width is 2.8125 units.
    const float halfWidth = 5.0f * Engine::Camera::Aspect();
    struct Case {
        Vec2 world;
        Vec2 screen;
        Vec2 viewport;
    };
    // The points are the centre, the top edge, the bottom-left corner and the right edge. With the
    // camera at y = 2 and size 5 the view runs from y = -3 to 7, so world y = 7 lands on pixel
    // 1920 and -3 on 0.
    for (const Case& c :
         {Case{{1, 2}, {540, 960}, {0.5f, 0.5f}}, Case{{1, 7}, {540, 1920}, {0.5f, 1}},
          Case{{1 - halfWidth, -3}, {0, 0}, {0, 0}}, Case{{1 + halfWidth, 2}, {1080, 960}, {1, 0.5f}}}) {
        ExpectNear(camera.WorldToScreenPoint(c.world), c.screen);
        ExpectNear(camera.ScreenToWorldPoint(c.screen), c.world);
        ExpectNear(camera.ViewportToWorldPoint(c.viewport), c.world);
    }
    // The shake moves the view without moving the node: the centre shifts from x = 1 to 1.5, so
    // that world point is now mid-screen.
    camera.SetShakeOffset({0.5f, 0});
    ExpectNear(camera.WorldToScreenPoint({1.5f, 2}), {540, 960});
}

TEST_F(EngineFixture, CanvasInACameraWorldPlacesUiOverWorldPoints) {
    Node& cameraNode = LiveNode("UICamera");
    cameraNode.SetWorldPosition({3, -1});
    auto& camera = cameraNode.AddComponent<Engine::Camera>();
    // LiveNode has already loaded a scene, so this node goes live at once as well.
    Node& canvasNode = app.CreateNode("Canvas", Engine::ETransformKind::Rect);
    auto& canvas = canvasNode.AddComponent<Engine::Canvas>();
    // The camera is set before Fit, so that the canvas is fitted to that camera's view.
    canvas.SetCamera(&camera);
    canvas.Fit();
    Node& label = canvasNode.CreateChild("Damage");
    label.SetSizeDelta({80, 40});
    const Vec2 unit{2.0f, -0.5f};
    // The world point is assigned as it is, with no conversion to canvas pixels, because the
    // canvas lies in the camera's world.
    label.SetWorldPosition(unit);
    ExpectNear(Engine::ScreenRect(label).Center(), camera.WorldToScreenPoint(unit));
    EXPECT_NEAR(Engine::ScreenRect(label).width, 80.0f, 1e-2f) << "canvas pixels stay screen pixels";
}

TEST_F(EngineFixture, CutoutHoleLetsThePointerThroughOnlyInsideIt) {
    Node& canvas = LiveNode("Canvas", Engine::ETransformKind::Rect);
    canvas.AddComponent<Engine::Canvas>();
    Node& target = canvas.CreateChild("Target");
    // Centred on the 1080 by 1920 screen, the target spans 540 - 100 to 540 + 100 in x and 910 to
    // 1010 in y.
    target.Place({0.5f, 0.5f}, {200, 100}, {0, 0});
    target.AddComponent<Engine::ImageView>();
    int clicks = 0;
    auto sub = target.AddComponent<Engine::Button>().OnClick([&] { ++clicks; });
    Node& overlayNode = canvas.CreateChild("Overlay");
    overlayNode.Stretch();
    auto& overlay = overlayNode.AddComponent<Engine::CutoutOverlay>();
    // The padding of 10 is added on each side, which leaves a ring that is inside the hole but
    // outside the target.
    overlay.FitHoleTo(target, 10);
    overlay.SetCaption("Here", true);
    // Y grows upwards here, so a box above the hole starts beyond the hole's y plus its height.
    EXPECT_GT(overlay.CaptionBox().y, overlay.Hole().y + overlay.Hole().height) << "above the hole";

    struct Case {
        Vec2 screen;
        const char* expectedNode;
    };
    // The target spans x 440..640, the hole 430..650.
    for (const Case& c : {Case{{540, 960}, "Target"}, Case{{635, 960}, "Target"}, Case{{645, 960}, "nothing"},
                          Case{{655, 960}, "Overlay"}, Case{{100, 100}, "Overlay"}}) {
        Node* hit = app.Events().ObjectUnderPointer(c.screen);
        EXPECT_EQ(hit != nullptr ? hit->Name() : "nothing", c.expectedNode) << c.screen.x;
    }
    overlay.SetCaption("Here", false);
    EXPECT_LT(overlay.CaptionBox().y + overlay.CaptionBox().height, overlay.Hole().y) << "below the hole";
}

TEST_F(EngineFixture, OneShotParticlesRemoveTheirNodeWhenDone) {
    auto effect = std::make_shared<Engine::EffectDefinition>();
    effect->duration = 0.5f;
    Engine::EmitterDefinition burst;
    burst.burst = 10;
    burst.lifetime = {0.5f, 1.0f};
    effect->emitters.push_back(burst);
    Node& node = LiveNode("Effect");
    auto& particles = node.AddComponent<Engine::ParticleSystem>();
    particles.SetStopAction(Engine::EStopAction::Destroy);
    particles.SetEffect(effect);
    particles.Play();
    // The burst is emitted by Play itself, before any frame has run.
    EXPECT_EQ(particles.ParticleCount(), 10u);
    // 30 frames are 0.5 seconds, the end of the effect's duration, yet particles with longer
    // lifetimes must still keep the system alive.
    app.RunFrames(30);
    EXPECT_TRUE(particles.IsAlive());
    // The longest lifetime ends at 60 frames, and 30 + 40 = 70 leaves some room for the removal.
    // The check looks the node up by name because the particles reference dies with it.
    EXPECT_TRUE(app.RunUntil([&] { return app.FindByName("Effect") == nullptr; }, 40));
}

TEST_F(EngineFixture, SpinningParticlesShareOneCopyOfTheirSpriteInEachColour) {
    // Growing and changing colour, spinning or not: those still are drawn upright on a ladder of sizes,
    // one copy per size, which a renderer keeps scaled; spinning ones are drawn turned, which no
    // renderer keeps, so every size of theirs comes from the one copy of its colour.
    auto effect = std::make_shared<Engine::EffectDefinition>();
    effect->duration = 1.0f;
    // The two emitters differ in spin alone, so any difference in the number of image copies comes
    // from the turning.
    for (const float spin : {0.0f, 90.0f}) {
        Engine::EmitterDefinition emitter;
        emitter.burst = 12;
        emitter.lifetime = {0.9f, 1.0f};
        emitter.speed = {0.2f, 0.5f};
        emitter.spin = {spin, spin};
        emitter.startSize = {0.4f, 0.6f};
        emitter.endSize = {1.4f, 1.4f};
        emitter.startColor = Engine::Color{255, 200, 80, 255};
        emitter.endColor = Engine::Color{200, 40, 20, 0};
        effect->emitters.push_back(emitter);
    }
    Engine::Sprite sprite;
    sprite.image = Engine::Image::Filled(8, 8, Engine::Color{255, 255, 255, 200}, "spark");
    // This system belongs to no node, so the test advances and draws it by hand instead of running
    // frames.
    Engine::ParticleSystem particles;
    particles.SetEffect(effect, {sprite, sprite});
    particles.Play();
    // Scales 96 pixels to a unit, flips y and puts the origin at mid-screen.
    const Engine::Affine toDevice{96, 0, 0, -96, 540, 960};
    // Keyed by image address, so the size of a set is the number of distinct copies drawn.
    std::set<const Engine::Image*> still, spinning;
    std::map<const Engine::Image*, Engine::Color> colourOf;
    // 50 steps of 1/60 are about 0.83 seconds, less than the shortest lifetime of 0.9, so no
    // particle dies during the run.
    for (int frame = 0; frame < 50; ++frame) {
        particles.Simulate(1.0f / 60.0f);
        Engine::DrawList list;
        particles.Draw(Engine::DrawContext{list, toDevice});
        for (const auto& command : list.Commands()) {
            const auto& quad = std::get<Engine::DrawQuad>(command);
            ASSERT_TRUE(quad.image);
            // An unturned quad has its first two corners at exactly the same y, and this alone
            // sorts a quad into still or spinning.
            const bool upright = quad.corners[0].y == quad.corners[1].y;
            (upright ? still : spinning).insert(quad.image.get());
            // The sprite is one flat colour, so a single inner pixel identifies the copy's colour.
            colourOf.emplace(quad.image.get(), quad.image->PixelAt(4, 4));
        }
    }
    EXPECT_GT(still.size(), 2u * Engine::ParticleSystem::kColorSteps) << "a copy per size and colour";
    EXPECT_GE(spinning.size(), 2u);
    EXPECT_LE(spinning.size(), static_cast<std::size_t>(Engine::ParticleSystem::kColorSteps));
    // Each shared copy is one of the colours the still ones are drawn in.
    const auto key = [&](const Engine::Image* image) {
        // Indexing would insert a default colour for an unknown image, but each image in either
        // set was also entered in this map.
        const Engine::Color c = colourOf[image];
        return std::array<int, 4>{c.r, c.g, c.b, c.a};
    };
    std::set<std::array<int, 4>> stillColours;
    for (const Engine::Image* image : still)
        stillColours.insert(key(image));
    for (const Engine::Image* image : spinning)
        EXPECT_TRUE(stillColours.contains(key(image)));
}

// A separate type from the Director in QuitTest, with its own SingletonMono base.
class Director : public Engine::Component, public Core::SingletonMono<Director> {};

TEST_F(EngineFixture, SceneSingletonIsFoundOrCreatedOnItsNamedNode) {
    LiveNode();
    // No Director exists yet, so the getter creates one on a node bearing the class's full name.
    Director* made = Director::Instatnce();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetNode().Name(), Director::FullName());
    EXPECT_EQ(Director::Instatnce(), made);
    made->GetNode().Destroy();
    // Destruction takes effect in this frame. Afterwards the getter must forget the old instance
    // and find the one placed by hand on another node.
    app.RunFrame();
    Node& other = app.CreateNode("Other");
    Director& placed = other.AddComponent<Director>();
    EXPECT_EQ(Director::Instatnce(), &placed);
}

} // namespace
} // namespace EngineTest
