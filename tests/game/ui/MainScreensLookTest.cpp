// Every tab and popup of the main scene, toured in the whole game: every visible text fits its box in
// each of the four languages (measured with the font the game draws with), and the English screens
// that do not depend on chance match their golden images. FB_UPDATE_GOLDEN=1 rewrites the goldens.
#include "ScreenTour.h"
#include "platform/image/PngFile.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace Varnel::Testing {
namespace {

namespace fs = std::filesystem;

class TextFitTest : public ::testing::TestWithParam<const char*> {};

TEST_P(TextFitTest, EveryTextFitsItsBoxOnEveryScreen) {
    WholeGame game(GetParam());
    ASSERT_TRUE(game.started) << game.error;
    int screens = 0;
    const bool toured = TourMainScreens(game, [&](const std::string& screen) {
        ++screens;
        for (const auto& text : game.OverflowingTexts())
            ADD_FAILURE() << screen << ": " << text;
    });
    EXPECT_TRUE(toured) << game.error;
    EXPECT_GE(screens, 20);
}

INSTANTIATE_TEST_SUITE_P(Languages, TextFitTest, ::testing::Values("en-US", "ko-KR", "ru-RU", "zh-TW"),
                         [](const auto& testCase) {
                             std::string name = testCase.param;
                             name.erase(name.find('-'), 1);
                             return name;
                         });

// Screens whose pixels do not depend on a draw, a battle's luck or an animation's phase.
const std::set<std::string> kGoldenScreens{"tab-Stage", "tab-Item", "tab-Shop", "tab-Setting",
                                           "popup-language"};

// A few clearly different pixels are allowed: a compiler's rounding may move an edge, not a widget.
std::string Compare(const Engine::Image& frame, const Engine::Image& golden) {
    if (frame.Width() != golden.Width() || frame.Height() != golden.Height()) return "the sizes differ";
    std::size_t differing = 0;
    const auto& a = frame.Pixels();
    const auto& b = golden.Pixels();
    for (std::size_t i = 0; i + 3 < a.size(); i += 4) {
        int worst = 0;
        for (std::size_t c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs(static_cast<int>(a[i + c]) - static_cast<int>(b[i + c])));
        if (worst > 24) ++differing;
    }
    const std::size_t allowed = a.size() / 4 / 200;
    return differing <= allowed ? std::string() : std::to_string(differing) + " pixels differ clearly";
}

TEST(MainScreensGolden, EnglishScreensMatchTheirGoldenImages) {
    const fs::path goldens = fs::path(FB_SOURCE_DIR) / "tests/game/ui/golden";
    const char* update = std::getenv("FB_UPDATE_GOLDEN");
    const bool rewrite = update != nullptr && std::string(update) == "1";
    WholeGame game("en-US");
    ASSERT_TRUE(game.started) << game.error;
    int compared = 0;
    const bool toured = TourMainScreens(game, [&](const std::string& screen) {
        if (!kGoldenScreens.contains(screen)) return;
        const fs::path file = goldens / (screen + ".png");
        const fs::path actual = game.folder / (screen + ".png");
        ASSERT_TRUE(game.driver->SaveFramePng(actual, 540, 960)) << game.driver->LastError();
        std::string error;
        const auto frame = Engine::ReadPngFile(actual, error);
        ASSERT_TRUE(frame) << error;
        if (rewrite) {
            fs::create_directories(goldens);
            ASSERT_TRUE(Engine::WritePngFile(file, *frame, error)) << error;
            return;
        }
        const auto golden = Engine::ReadPngFile(file, error);
        ASSERT_TRUE(golden) << error << " (FB_UPDATE_GOLDEN=1 makes it)";
        const std::string difference = Compare(*frame, *golden);
        if (!difference.empty()) {
            const fs::path kept = fs::temp_directory_path() / ("fb-ui-" + screen + "-actual.png");
            fs::copy_file(actual, kept, fs::copy_options::overwrite_existing);
            ADD_FAILURE() << screen << ": " << difference << "; this run's frame is " << kept;
        }
        ++compared;
    });
    EXPECT_TRUE(toured) << game.error;
    if (rewrite) GTEST_SKIP() << "golden images rewritten in " << goldens;
    EXPECT_EQ(compared, static_cast<int>(kGoldenScreens.size()));
}

} // namespace
} // namespace Varnel::Testing
