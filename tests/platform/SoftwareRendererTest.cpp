// The software renderer under fades, tints and a popup scaling in: baked quads are reused through
// colour and alpha modulation instead of baked anew each frame, and their bytes stay under the cap.
// SDL's finger ids become small pointer ids that two fingers never share.
#include "platform/raster/SoftwareRenderer.h"

#include "platform/raster/SoftwareCanvas.h"
#include "platform/sdl/SdlPlatform.h"
#include "support/TempFolder.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace Engine {
namespace {

ImagePtr Checker(int size) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size * size) * 4u);
    for (int i = 0; i < size * size; ++i) {
        const bool dark = ((i % size) / 8 + (i / size) / 8) % 2 == 0;
        rgba[static_cast<std::size_t>(i) * 4 + 0] = dark ? 40 : 220;
        rgba[static_cast<std::size_t>(i) * 4 + 1] = 120;
        rgba[static_cast<std::size_t>(i) * 4 + 2] = dark ? 220 : 40;
        rgba[static_cast<std::size_t>(i) * 4 + 3] = 255;
    }
    return std::make_shared<Image>(size, size, std::move(rgba), "checker");
}

class SoftwareRendererTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        canvas = SoftwareCanvas::Create(540, 960, error);
        ASSERT_TRUE(canvas) << error;
        renderer = &static_cast<SoftwareRenderer&>(canvas->Renderer());
        ASSERT_TRUE(renderer->BakesQuads());
    }
    // One frame of the image over `dest` (reference pixels) in `tint`; the pixel at the centre.
    std::array<std::uint8_t, 4> Frame(const ImagePtr& image, Rect dest, Color tint) {
        DrawList list;
        list.Clear(Color::Black());
        list.Image(image, {}, dest, tint);
        const auto frame = canvas->Render(list);
        const int x = static_cast<int>((dest.x + dest.width / 2) / 2);
        const int y = static_cast<int>((dest.y + dest.height / 2) / 2);
        const std::uint8_t* px = frame->Pixels().data() + (static_cast<std::size_t>(y) * 540 + x) * 4;
        return {px[0], px[1], px[2], px[3]};
    }

    std::unique_ptr<SoftwareCanvas> canvas;
    SoftwareRenderer* renderer = nullptr;
};

TEST_F(SoftwareRendererTest, FadesAndTintsReuseOneBakedTexture) {
    const ImagePtr image = Checker(64);
    const Rect dest{0, 0, 1080, 1920};
    const auto opaque = Frame(image, dest, Color::White());
    EXPECT_EQ(renderer->BakedCount(), 1u);
    std::array<std::uint8_t, 4> last = opaque;
    for (int step = 1; step <= 30; ++step) {
        const auto px = Frame(image, dest, Color::White().WithAlpha(1.0f - static_cast<float>(step) / 30.0f));
        EXPECT_LE(px[0], last[0]) << step; // darker over black as it fades
        last = px;
    }
    EXPECT_EQ(last[0], 0);
    // A uniform tint too.
    const auto red = Frame(image, dest, Color{255, 0, 0, 255});
    EXPECT_EQ(red[1], 0);
    EXPECT_EQ(red[0], opaque[0]);
    EXPECT_EQ(renderer->BakedCount(), 1u);
    // Its pixels, and the row runs of its copies once a copy needed them.
    EXPECT_GE(renderer->BakedBytes(), 540u * 960u * 4u);
    EXPECT_LE(renderer->BakedBytes(), 540u * 960u * 4u + 960u * sizeof(PixelImage::RowRuns));
}

TEST_F(SoftwareRendererTest, AQuadScalingInIsBakedOnlyOnceItHoldsStill) {
    const ImagePtr image = Checker(64);
    for (int step = 1; step <= 20; ++step) {
        const float size = 40.0f * static_cast<float>(step);
        const auto px = Frame(image, {540 - size / 2, 960 - size / 2, size, size}, Color::White());
        EXPECT_GT(static_cast<int>(px[0]) + px[1] + px[2], 0) << step; // drawn all the same
    }
    // Only its first size, before anything moved.
    EXPECT_LE(renderer->BakedCount(), 1u);
    // Held still (its alpha changing, so that each frame is drawn): baked at that size from then on.
    for (int still = 0; still < 3; ++still)
        Frame(image, {140, 560, 800, 800}, Color::White().WithAlpha(1.0f - 0.1f * static_cast<float>(still)));
    EXPECT_EQ(renderer->BakedCount(), 2u);
    // Scaling in again from rest, as a popup does each time it opens: not one size of it is baked, so
    // the scale-in leaves the cache as it found it.
    const std::size_t bytes = renderer->BakedBytes();
    for (int step = 1; step <= 20; ++step) {
        const float size = 480.0f + 16.0f * static_cast<float>(step);
        Frame(image, {540 - size / 2, 960 - size / 2, size, size}, Color::White());
    }
    EXPECT_EQ(renderer->BakedCount(), 2u);
    EXPECT_EQ(renderer->BakedBytes(), bytes);
}

// Pieces of one picture at several sizes in the same frame (the 9-slices of buttons of different
// widths) are each baked and drawn on whole pixels, edge to edge, not taken for a picture in motion.
TEST_F(SoftwareRendererTest, OnePictureAtSeveralSizesInAFrameIsBakedAtEach) {
    const ImagePtr image = Checker(64);
    for (int frame = 0; frame < 4; ++frame) {
        DrawList list;
        list.Clear(Color::Black());
        list.Image(image, {}, {100, 100, 300.5f, 80}, Color::White().WithAlpha(frame % 2 ? 1.0f : 0.9f));
        list.Image(image, {}, {100, 300, 368.5f, 80}, Color::White());
        list.Image(image, {}, {100, 500, 220.5f, 80}, Color::White());
        canvas->Render(list);
    }
    EXPECT_EQ(renderer->BakedCount(), 3u);
}

TEST_F(SoftwareRendererTest, AFrameLikeTheLastIsNotDrawnAgain) {
    const ImagePtr image = Checker(64);
    const auto first = Frame(image, {0, 0, 1080, 1920}, Color::White());
    EXPECT_FALSE(renderer->LastSubmitSkipped());
    const auto again = Frame(image, {0, 0, 1080, 1920}, Color::White());
    EXPECT_TRUE(renderer->LastSubmitSkipped());
    EXPECT_EQ(again, first) << "the output still shows it";
    // New pixels in the same image are a new drawing.
    std::const_pointer_cast<Image>(image)->SetPixel(0, 0, Color::Rgb(0x010203));
    Frame(image, {0, 0, 1080, 1920}, Color::White());
    EXPECT_FALSE(renderer->LastSubmitSkipped());
    Frame(image, {0, 0, 1080, 1920}, Color::White().WithAlpha(0.5f));
    EXPECT_FALSE(renderer->LastSubmitSkipped());
    renderer->Invalidate();
    Frame(image, {0, 0, 1080, 1920}, Color::White().WithAlpha(0.5f));
    EXPECT_FALSE(renderer->LastSubmitSkipped());
}

TEST_F(SoftwareRendererTest, BakedBytesStayUnderTheCap) {
    // Full screens of different images under a cap of four: the most recent stay.
    renderer->SetBakedByteCap(4u * 540u * 960u * 4u);
    std::vector<ImagePtr> images;
    for (int i = 0; i < 7; ++i) {
        images.push_back(Checker(16 + i));
        Frame(images.back(), {0, 0, 1080, 1920}, Color::White());
        EXPECT_LE(renderer->BakedBytes(), 4u * 540u * 960u * 4u);
    }
    EXPECT_EQ(renderer->BakedCount(), 4u);
    EXPECT_EQ(SoftwareRenderer::kDefaultBakedByteCap, 48u << 20);
}

TEST(SoftwareRendererKeepTest, AnEffectComingBackAfterSecondsFindsItsPicturesStillBaked) {
    std::string error;
    const auto small = SoftwareCanvas::Create(108, 192, error);
    ASSERT_TRUE(small) << error;
    const auto& renderer = static_cast<const SoftwareRenderer&>(small->Renderer());
    const ImagePtr effect = Checker(64), backdrop = Checker(32);
    const auto frames = [&](int count, bool withEffect) {
        for (int i = 0; i < count; ++i) {
            DrawList list;
            list.Clear(Color::Black());
            // A changing alpha, so that no frame is skipped as the same as the last.
            list.Image(backdrop, {}, {0, 0, 1080, 1920}, Color::White().WithAlpha(i % 2 ? 1.0f : 0.5f));
            if (withEffect) list.Image(effect, {}, {200, 200, 400, 400}, Color::White());
            small->Render(list);
        }
    };
    frames(2, true);
    ASSERT_EQ(renderer.BakedCount(), 2u);
    // Two seconds without it (a burst every other second): still baked when it comes back.
    frames(120, false);
    EXPECT_EQ(renderer.BakedCount(), 2u);
    frames(1, true);
    // Long gone, it goes.
    frames(600, false);
    EXPECT_EQ(renderer.BakedCount(), 1u);
}

// A gradient quad over `dest` (reference pixels), top red, bottom blue.
DrawQuad Gradient(Rect dest) {
    DrawQuad quad;
    quad.corners = {Vec2{dest.x, dest.y}, Vec2{dest.x + dest.width, dest.y},
                    Vec2{dest.x + dest.width, dest.y + dest.height}, Vec2{dest.x, dest.y + dest.height}};
    quad.colors = {Color{255, 0, 0, 255}, Color{255, 0, 0, 255}, Color{0, 0, 255, 255},
                   Color{0, 0, 255, 255}};
    return quad;
}

// A new scene's first frame makes its pictures together (on several threads); the frame looks as it
// does when the same pictures come one frame after another, each made as it is drawn. A backdrop
// reaching past the screen is baked only where the screen shows it.
TEST_F(SoftwareRendererTest, PicturesMadeTogetherLookAsPicturesMadeOneByOne) {
    const ImagePtr big = Checker(64);
    const ImagePtr small = Checker(24);
    DrawList scene;
    scene.Clear(Color::Black());
    scene.Quad(Gradient({-540, -480, 2160, 2880}));
    scene.Image(big, {}, {0, 0, 1080, 1920}, Color::White().WithAlpha(0.5f));
    scene.Image(big, {}, {100, 200, 400.5f, 300}, Color::White());
    scene.Image(small, {}, {600, 900, 300, 300}, Color{255, 200, 100, 255});
    scene.Image(small, {4, 4, 16, 16}, {-200, 1500, 700, 700}, Color::White());
    scene.Quad(Gradient({700, 100, 300, 500}));
    const auto together = canvas->Render(scene);
    ASSERT_TRUE(together);
    const std::size_t bytes = renderer->BakedBytes();
    EXPECT_EQ(renderer->BakedCount(), 6u);

    std::string error;
    auto other = SoftwareCanvas::Create(540, 960, error);
    ASSERT_TRUE(other) << error;
    std::shared_ptr<Image> oneByOne;
    for (std::size_t count = 1; count <= scene.Commands().size(); ++count) {
        DrawList part;
        part.Clear(Color::Black());
        for (std::size_t i = 0; i < count; ++i) {
            if (const auto* quad = std::get_if<DrawQuad>(&scene.Commands()[i])) part.Quad(*quad);
        }
        oneByOne = other->Render(part);
    }
    ASSERT_TRUE(oneByOne);
    EXPECT_EQ(oneByOne->Pixels(), together->Pixels());
    // The backdrop, three screens big, takes one screen's bytes: with the full-screen picture and the
    // four small ones, under three screens in all.
    const std::size_t screen = 540u * 960u * 4u;
    EXPECT_GT(bytes, 2u * screen);
    EXPECT_LT(bytes, 3u * screen);
}

// A backdrop past the kept-copy limit (a tower hall's sky) keeps the part the screen shows, made once,
// and looks as the backdrop drawn whole does; it is not shaded pixel by pixel each frame.
TEST_F(SoftwareRendererTest, ABackdropPastTheKeptCopyLimitKeepsWhatTheScreenShows) {
    const Rect dest{-3000, -200, 10000, 2400}; // 5000 x 1200 output pixels
    for (int frame = 0; frame < 3; ++frame) {
        DrawList list;
        list.Clear(Color::Black());
        DrawQuad quad = Gradient(dest);
        for (Color& c : quad.colors)
            c.a = frame % 2 ? 255 : 254; // each frame drawn, none skipped as the same as the last
        list.Quad(quad);
        canvas->Render(list);
    }
    EXPECT_EQ(renderer->BakedCount(), 1u); // the alpha applied as it is copied
    EXPECT_LE(renderer->BakedBytes(), 540u * 960u * 4u + 960u * sizeof(PixelImage::RowRuns));

    DrawList list;
    list.Clear(Color::Black());
    list.Quad(Gradient(dest));
    const auto frame = canvas->Render(list);
    ASSERT_TRUE(frame);
    std::vector<std::uint32_t> whole(540u * 960u, 0u);
    Rasterizer direct(whole.data(), 540, 960, 540);
    direct.DrawUpright(nullptr, {0, 0, 1, 1}, {-1500, -100, 5000, 1200}, Gradient(dest).colors,
                       EBlend::Alpha);
    int differing = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        const std::uint8_t* px = frame->Pixels().data() + i * 4u;
        const std::uint32_t rgb = (std::uint32_t{px[0]} << 16) | (std::uint32_t{px[1]} << 8) | px[2];
        if (rgb != (whole[i] & 0xFFFFFFu)) ++differing;
    }
    EXPECT_EQ(differing, 0);
}

// An "accelerated" renderer that is a CPU rasteriser after all gives way to our own, unless the player
// named the driver; a real GPU keeps it.
TEST(SdlPlatformRendererChoiceTest, ACpuRasteriserGivesWayToOurOwnUnlessThePlayerNamedIt) {
    struct Case {
        const char* setting;
        const char* name;
        const char* gl;
        bool own;
    };
    const Case cases[] = {
        {.setting = "", .name = "opengl", .gl = "llvmpipe (LLVM 15.0.6, 256 bits)", .own = true},
        {.setting = "auto", .name = "opengles2", .gl = "softpipe", .own = true},
        {.setting = "", .name = "opengl", .gl = "Software Rasterizer (SWRAST)", .own = true},
        {.setting = "", .name = "software", .gl = "", .own = true},
        {.setting = "", .name = "opengl", .gl = "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", .own = false},
        {.setting = "", .name = "opengl", .gl = "", .own = false}, // no GL string to tell: trusted
        {.setting = "", .name = "vulkan", .gl = "", .own = false},
        {.setting = "", .name = "metal", .gl = "", .own = false},
        {.setting = "software", .name = "opengl", .gl = "NVIDIA GeForce RTX 3060/PCIe/SSE2", .own = true},
        {.setting = "opengl", .name = "opengl", .gl = "llvmpipe (LLVM 15.0.6, 256 bits)", .own = false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UsesOwnRasterizer(c.setting, c.name, c.gl), c.own)
            << c.setting << " / " << c.name << " / " << c.gl;
    EXPECT_TRUE(IsCpuRasteriser("opengl", "LLVMPIPE"));
}

// A minimised or hidden window draws nothing until it shows again; a window made hidden to be captured
// is drawn all the same.
TEST(SdlPlatformWindowTest, AHiddenOrMinimisedWindowDrawsNothingUntilItShowsAgain) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    const auto windowEvent = [](Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        SDL_PushEvent(&e);
    };
    for (const bool offscreen : {false, true}) {
        const TestSupport::TempFolder folder;
        SdlPlatformOptions options;
        options.hidden = offscreen;
        options.audio = false;
        options.frameLimiter = false;
        options.dataPath = folder.Path();
        std::string error;
        auto platform = SdlPlatform::Create(options, error);
        ASSERT_TRUE(platform) << error;
        std::vector<InputEvent> events;
        DrawList list;
        list.Clear(Color::Rgb(0x336699));
        const auto drawn = [&] {
            platform->PollEvents(events);
            platform->Renderer().Submit(list);
            platform->CaptureNextFrame();
            platform->Present(60);
            return platform->TakeCapturedFrame();
        };
        ASSERT_TRUE(drawn());
        EXPECT_TRUE(platform->Shown());
        for (const Uint8 gone : {Uint8{SDL_WINDOWEVENT_MINIMIZED}, Uint8{SDL_WINDOWEVENT_HIDDEN}}) {
            windowEvent(gone);
            list.Clear(Color::Rgb(0x996633)); // a new drawing, which a shown window would draw
            const auto hidden = drawn();
            EXPECT_EQ(platform->Shown(), offscreen) << "offscreen " << offscreen;
            ASSERT_TRUE(hidden);
            EXPECT_EQ(hidden->Pixels()[0], offscreen ? 0x99 : 0x33) << "offscreen " << offscreen;
            windowEvent(gone == SDL_WINDOWEVENT_MINIMIZED ? Uint8{SDL_WINDOWEVENT_RESTORED}
                                                          : Uint8{SDL_WINDOWEVENT_SHOWN});
            const auto frame = drawn();
            EXPECT_TRUE(platform->Shown());
            ASSERT_TRUE(frame);
            EXPECT_EQ(frame->Pixels()[0], 0x99) << "drawn again once shown";
            list.Clear(Color::Rgb(0x336699));
            ASSERT_TRUE(drawn());
        }
    }
}

TEST(SdlPlatformInputTest, FingersGetPointerIdsOfTheirOwn) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    const TestSupport::TempFolder folder;
    SdlPlatformOptions options;
    options.hidden = true;
    options.audio = false;
    options.dataPath = folder.Path();
    std::string error;
    auto platform = SdlPlatform::Create(options, error);
    ASSERT_TRUE(platform) << error;
    std::vector<InputEvent> events;
    platform->PollEvents(events);
    const auto finger = [](Uint32 type, SDL_FingerID id, float x) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = 0.5f;
        SDL_PushEvent(&e);
    };
    // 9 and 17 are the same modulo 8; a motion of a finger never down is dropped.
    finger(SDL_FINGERDOWN, 9, 0.25f);
    finger(SDL_FINGERDOWN, 17, 0.75f);
    finger(SDL_FINGERMOTION, 99, 0.5f);
    finger(SDL_FINGERMOTION, 17, 0.8f);
    finger(SDL_FINGERUP, 9, 0.25f);
    finger(SDL_FINGERDOWN, 33, 0.1f); // takes the freed id
    events.clear();
    platform->PollEvents(events);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].pointerId, 1);
    EXPECT_EQ(events[1].pointerId, 2);
    EXPECT_EQ(events[2].type, EInputType::PointerMove);
    EXPECT_EQ(events[2].pointerId, 2);
    EXPECT_EQ(events[3].type, EInputType::PointerUp);
    EXPECT_EQ(events[3].pointerId, 1);
    EXPECT_EQ(events[4].pointerId, 1);
    EXPECT_NEAR(events[1].position.x, 0.75f * 1080.0f, 1.0f);
}

} // namespace
} // namespace Engine
