// The widget gallery as the SDL platform draws it with its software renderer (the dummy video driver
// when there is no display), against the stored golden image. FB_UPDATE_GOLDEN=1 rewrites the golden.
#include "engine/loop/Application.h"
#include "engine/scene/SceneManager.h"
#include "gallery/GalleryScene.h"
#include "platform/app/AppScenes.h"
#include "platform/app/AppServices.h"
#include "platform/image/PngFile.h"
#include "platform/sdl/SdlPlatform.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace Engine {
namespace {

namespace fs = std::filesystem;

// An update run overwrites the same file that a normal run reads for the comparison.
const fs::path kGolden = fs::path(FB_SOURCE_DIR) / "tests/platform/golden/gallery.png";

// Loads the gallery scene on a hidden software-rendered platform, lets it settle and returns one
// frame. On failure it returns null with the reason in error: no platform, no loaded scene, or no
// frame read back.
std::shared_ptr<Image> CaptureGallery(const fs::path& dataPath, std::string& error) {
    SdlPlatformOptions options;
    options.software = true;
    options.frameLimiter = false;
    options.vsync = false;
    options.hidden = true;
    options.audio = false;
    options.dataPath = dataPath;
    auto platform = SdlPlatform::Create(options, error);
    if (!platform) return nullptr;
    Application app(platform.get(), ApplicationOptions{true, 60});
    AppServices services({FB_ASSET_DIR, FB_PACK_DIR, options.dataPath}, platform->Audio(), "en-US");
    RegisterGalleryScene(app.Scenes());
    auto load = app.Scenes().LoadSceneAsync(kGalleryScene);
    // Two failures end here: the load is still not done after 600 frames, or it is done but
    // carries an error.
    if (!app.RunUntil([&] { return load->IsDone(); }, 600) || !load->Error().empty()) {
        error = "the gallery did not load: " + load->Error();
        return nullptr;
    }
    RunUntilSettled(app, GallerySettleFrames());
    // The capture has to be requested before the frame it applies to. RunFrame then draws that
    // frame, and only afterwards can it be taken.
    platform->CaptureNextFrame();
    app.RunFrame();
    auto frame = platform->TakeCapturedFrame();
    if (!frame) error = "the frame could not be read back";
    return frame;
}

TEST(GalleryGolden, SoftwareRenderedGalleryMatchesTheGoldenImage) {
    TestSupport::TempFolder folder;
    std::string error;
    const auto frame = CaptureGallery(folder.Path() / "data", error);
    ASSERT_TRUE(frame) << error;
    ASSERT_EQ(frame->Width(), 540);
    ASSERT_EQ(frame->Height(), 960);

    const char* update = std::getenv("FB_UPDATE_GOLDEN");
    // Only the exact value 1 rewrites the image. The test then ends as skipped, not passed,
    // because nothing was compared.
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(WritePngFile(kGolden, *frame, error)) << error;
        GTEST_SKIP() << "golden image rewritten: " << kGolden;
    }
    const auto golden = ReadPngFile(kGolden, error);
    ASSERT_TRUE(golden) << error << " (run with FB_UPDATE_GOLDEN=1 to make it)";
    // Equal sizes are asserted first because the loop below indexes both pixel arrays by the
    // length of one.
    ASSERT_EQ(golden->Width(), frame->Width());
    ASSERT_EQ(golden->Height(), frame->Height());

    // A small tolerance: a compiler's rounding may move an edge pixel, not a widget.
    std::size_t differing = 0;
    double total = 0.0;
    const auto& a = frame->Pixels();
    const auto& b = golden->Pixels();
    for (std::size_t i = 0; i < a.size(); i += 4) {
        int worst = 0;
        for (std::size_t c = 0; c < 4; ++c) {
            const int d = std::abs(static_cast<int>(a[i + c]) - static_cast<int>(b[i + c]));
            worst = std::max(worst, d);
            total += d;
        }
        // A pixel counts once, by its worst channel, while total adds up all four. One channel off
        // by 30 adds 1 here and 30 to total.
        if (worst > 24) ++differing;
    }
    const double pixels = static_cast<double>(a.size() / 4);
    const fs::path actual = folder.Path() / "gallery-actual.png";
    // At 540 x 960 there are 518400 pixels, so at most 1036 may differ clearly. The mean over all
    // channel bytes catches what that count misses: every channel off by 1 leaves differing at 0
    // but gives a mean of 1.0 and fails.
    const bool matches = differing <= static_cast<std::size_t>(pixels * 0.002) && total / a.size() < 0.5;
    if (!matches) {
        // The folder is kept so that the frame named in the failure message can still be opened
        // after the test.
        folder.Keep();
        WritePngFile(actual, *frame, error);
    }
    EXPECT_TRUE(matches) << differing << " pixels differ clearly, mean difference " << total / a.size()
                         << "; this run's frame is " << actual;
}

} // namespace
} // namespace Engine
