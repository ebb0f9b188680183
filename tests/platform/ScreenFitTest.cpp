// Screen fit: the reference canvas takes any portrait window's aspect (no letterbox), canvases and
// cameras follow it, safe-area insets from the platform shape a safe-area container, and the widget
// gallery lays out with no overflowing text at a phone's sizes in every language.
#include "engine/loop/Application.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/SafeArea.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextFits.h"
#include "gallery/GalleryScene.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/headless/TestDriver.h"

#include <gtest/gtest.h>

namespace Engine {
namespace {

void ExpectNear(Vec2 actual, Vec2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 0.5f);
    EXPECT_NEAR(actual.y, expected.y, 0.5f);
}

TEST(ScreenFitTest, TheScreenTakesTheWindowsAspect) {
    struct Case {
        EScreenMatch match;
        Vec2 window;
        Vec2 screen;
    };
    const Case cases[] = {
        {EScreenMatch::Expand, {540, 960}, {1080, 1920}},   // the reference aspect, any size
        {EScreenMatch::Expand, {1080, 2340}, {1080, 2340}}, // 19.5:9: as wide, taller
        {EScreenMatch::Expand, {1536, 2048}, {1440, 1920}}, // 4:3: as tall, wider
        {EScreenMatch::Width, {1536, 2048}, {1080, 1440}},
        {EScreenMatch::Height, {1080, 2340}, {886.15f, 1920}},
        {EScreenMatch::Expand, {0, 0}, {1080, 1920}}, // no window yet
    };
    for (const Case& c : cases) {
        Screen::SetMatch(c.match);
        ExpectNear(Screen::SizeFor(c.window.x, c.window.y), c.screen);
    }
    Screen::SetMatch(EScreenMatch::Expand);
}

TEST(ScreenFitTest, CanvasesCamerasAndTheSafeAreaFollowThePhone) {
    HeadlessOptions options;
    options.display = {1080, 2340};
    options.safeArea = {0, 0, 96, 48}; // a notch at the top, a home bar at the bottom
    {
        HeadlessPlatform platform(options);
        Application app(&platform, ApplicationOptions{true, 60});
        Node* safe = nullptr;
        Camera* camera = nullptr;
        app.Scenes().Register("Fit", [&](Scene& scene) {
            camera = &scene.CreateRoot("Main Camera").AddComponent<Camera>();
            camera->SetOrthographicSize(5.0f);
            Node& root = scene.CreateRoot("Canvas", ETransformKind::Rect);
            root.AddComponent<Canvas>();
            safe = &root.CreateChild("Safe", ETransformKind::Rect);
            safe->AddComponent<SafeArea>();
            Node& top = safe->CreateChild("Top", ETransformKind::Rect);
            top.Place({0.5f, 1.0f}, {0.5f, 1.0f}, {400, 100}, {0, 0});
            top.AddComponent<ImageView>();
        });
        auto op = app.Scenes().LoadSceneAsync("Fit");
        ASSERT_TRUE(app.RunUntil([&] { return op->IsDone(); }, 10));
        app.RunFrames(2);
        ExpectNear(Screen::Size(), {1080, 2340});
        ExpectNear(app.FindByPath("Fit/Canvas")->RectSize(), {1080, 2340});
        // The safe area leaves the notch and the bar out; what hangs from its top sits under the notch.
        ExpectNear(safe->RectSize(), {1080, 2340 - 96 - 48});
        TestDriver driver(app, platform);
        ExpectNear(*driver.DevicePoint("Fit/Canvas/Safe/Top"), {540, 96 + 50});
        EXPECT_TRUE(driver.Tap("Fit/Canvas/Safe/Top")) << driver.LastError();
        // The camera keeps its scale and shows more world above and below.
        EXPECT_NEAR(Camera::Aspect(), 1080.0f / 2340.0f, 1e-4f);
        EXPECT_NEAR(camera->PixelsPerUnit(), 192.0f, 1e-3f);
        EXPECT_NEAR(camera->ViewRect().height, 2340.0f / 192.0f, 1e-3f);
        ExpectNear(camera->WorldToScreenPoint({0, 0}), {540, 1170});
        // Insets that change (a bar shown) are followed.
        platform.SetSafeArea({0, 0, 0, 0});
        app.RunFrames(1);
        ExpectNear(safe->RectSize(), {1080, 2340});
    }
    // The platform gone, the screen is the reference again.
    ExpectNear(Screen::Size(), kReferenceSize);
}

TEST(ScreenFitTest, TheGalleryFitsEveryPhoneInEveryLanguage) {
    for (const Vec2 display : {Vec2{540, 960}, Vec2{1080, 2340}, Vec2{1536, 2048}}) {
        for (const ETextLanguage language :
             {ETextLanguage::Default, ETextLanguage::Korean, ETextLanguage::ChineseTraditional}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(display.x)) + "x" +
                         std::to_string(static_cast<int>(display.y)) + " face " +
                         std::to_string(static_cast<int>(language)));
            HeadlessOptions options;
            options.display = display;
            HeadlessPlatform platform(options);
            Application app(&platform, ApplicationOptions{true, 60});
            Text::SetDefaultLanguage(language);
            RegisterGalleryScene(app.Scenes());
            auto op = app.Scenes().LoadSceneAsync(kGalleryScene);
            ASSERT_TRUE(app.RunUntil([&] { return op->IsDone(); }, 600));
            app.RunFrames(GallerySettleFrames());
            for (Node* root : app.Scenes().GetSceneByName(kGalleryScene)->Roots()) {
                for (const TextOverflow& overflow : TextFits(*root))
                    ADD_FAILURE() << overflow.Describe();
            }
            // The column sits in the middle of a wider screen.
            TestDriver driver(app, platform);
            const auto button =
                driver.DevicePoint(std::string(kGalleryScene) + "/Canvas/Safe/Column/Buttons");
            ASSERT_TRUE(button);
            EXPECT_NEAR(button->x, display.x / display.y * 1920.0f > 1080.0f ? 720.0f : 540.0f, 1.0f);
        }
    }
    Text::SetDefaultLanguage(ETextLanguage::Default);
}

} // namespace
} // namespace Engine
