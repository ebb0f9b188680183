// Not a test: writes every tab and popup of the main scene as PNGs, in the four languages and on four
// phone shapes, for people to look at; and lists every text that does not fit its box.
//   fb_main_screens OUTPUT_FOLDER [LANGUAGE [SHAPE]]
// The software renderer draws them; the exit status is 1 when a text does not fit or a step failed.
// Without a language (or a shape) it runs itself once per language and shape: the game's singletons live
// once per process, and each shape is laid out on a screen of its own aspect, as a phone of it would be.
#include "ScreenTour.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct Shape {
    const char* name;
    int width;
    int height;
};

// 9:16, the two tall phones (19.5:9 and 20:9) and a 4:3 tablet-like phone.
constexpr Shape kShapes[] = {
    {"540x960", 540, 960}, {"1080x2340", 1080, 2340}, {"1080x2400", 1080, 2400}, {"1536x2048", 1536, 2048}};
constexpr const char* kLanguages[] = {"en-US", "ko-KR", "ru-RU", "zh-TW"};

} // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path out = argc > 1 ? fs::path(argv[1]) : fs::path("main-screens");
    fs::create_directories(out);
    if (argc <= 2) {
        int failed = 0;
        for (const char* language : kLanguages) {
            const std::string command =
                std::string("\"") + argv[0] + "\" \"" + out.string() + "\" " + language;
            if (std::system(command.c_str()) != 0) ++failed;
        }
        std::printf("screens in %s; %d language(s) with problems\n", out.c_str(), failed);
        return failed == 0 ? 0 : 1;
    }
    const char* language = argv[2];
    if (argc <= 3) {
        int failed = 0;
        for (const auto& shape : kShapes) {
            const std::string command =
                std::string("\"") + argv[0] + "\" \"" + out.string() + "\" " + language + " " + shape.name;
            if (std::system(command.c_str()) != 0) ++failed;
        }
        return failed == 0 ? 0 : 1;
    }
    const Shape* shape = nullptr;
    for (const auto& candidate : kShapes) {
        if (std::string(candidate.name) == argv[3]) shape = &candidate;
    }
    if (shape == nullptr) {
        std::printf("no phone shape named %s\n", argv[3]);
        return 2;
    }
    int problems = 0;
    {
        Varnel::Testing::WholeGame game(
            language, {static_cast<float>(shape->width), static_cast<float>(shape->height)});
        const bool toured = Varnel::Testing::TourMainScreens(game, [&](const std::string& screen) {
            for (const auto& text : game.OverflowingTexts()) {
                std::printf("%s %s: does not fit: %s\n", language, screen.c_str(), text.c_str());
                ++problems;
            }
            const fs::path file = out / (std::string(language) + "_" + shape->name + "_" + screen + ".png");
            if (!game.driver->SaveFramePng(file, shape->width, shape->height)) {
                std::printf("%s: %s\n", file.c_str(), game.driver->LastError().c_str());
                ++problems;
            }
        });
        if (!toured) {
            std::printf("%s: the tour stopped at %s\n", language, game.error.c_str());
            ++problems;
        }
    }
    std::printf("%s %s: %d problem(s)\n", language, shape->name, problems);
    return problems == 0 ? 0 : 1;
}
