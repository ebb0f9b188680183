// floorbreaker-gallery: every widget of the engine on the SDL2 platform. `--screenshot PATH` writes a PNG
// of the scene once it has settled and exits (it runs on the virtual clock, and with
// no display SDL's dummy driver and software renderer draw the same pixels).
#include "engine/loop/Application.h"
#include "engine/scene/SceneManager.h"
#include "gallery/GalleryScene.h"
#include "platform/app/AppScenes.h"
#include "platform/app/AppServices.h"
#include "platform/image/PngFile.h"
#include "platform/sdl/SdlPlatform.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>

namespace {

// Bounds the wait for the scene in the capture path: 600 frames at 60 a second are ten seconds of
// the virtual clock. The interactive path does not use it.
constexpr int kMaxLoadFrames = 600;

} // namespace

// Two paths share the set-up. Without --screenshot, app.Run() takes over and its result is the
// exit code. With it, main drives the frames itself: load, settle, capture one frame, write the
// PNG. Errors that stop the run go to stderr and exit with 1.
int main(int argc, char** argv) {
    CLI::App cli{"Floorbreaker widget gallery"};
    const std::string scene = Engine::kGalleryScene;
    std::string screenshot;
    Engine::SdlPlatformOptions options;
    Engine::AppPaths paths{FB_ASSET_DIR, FB_PACK_DIR, {}};
    cli.add_option("--screenshot", screenshot, "write a PNG of the settled scene to this file, then exit");
    cli.add_option("--width", options.width, "window width")
        ->capture_default_str()
        ->check(CLI::Range(64, 8192));
    cli.add_option("--height", options.height, "window height")
        ->capture_default_str()
        ->check(CLI::Range(64, 8192));
    cli.add_flag("--software", options.software, "draw with SDL's software renderer");
    cli.add_option("--assets", paths.assets, "the assets folder")->capture_default_str();
    cli.add_option("--packs", paths.packs, "the folder of the built asset packs")->capture_default_str();
    CLI11_PARSE(cli, argc, argv);

    const bool capture = !screenshot.empty();
    // Set after parsing, so these win over the command line, and before Create, which reads them.
    // Width and height stay as the caller gave them, so they still change the picture.
    if (capture) {
        // Same pixels on every machine: the software renderer, the virtual clock, no waiting.
        options.software = true;
        options.frameLimiter = false;
        options.vsync = false;
        options.hidden = true;
        options.audio = false;
    }
    std::string error;
    auto platform = Engine::SdlPlatform::Create(options, error);
    if (!platform) {
        std::cerr << "floorbreaker-gallery: " << error << "\n";
        return 1;
    }
    // The data folder is known only once the platform exists, and the services below are built
    // from these paths.
    paths.data = platform->DataPath();

    // Holds a raw pointer to the platform. Being declared later, it is destroyed first, so the
    // platform outlives it.
    Engine::Application app(platform.get(), Engine::ApplicationOptions{capture, 60});
    Engine::AppServices services(paths, platform->Audio(), platform->SystemLanguage());
    for (const auto& warning : services.Warnings())
        std::cerr << "floorbreaker-gallery: " << warning << "\n";

    Engine::RegisterGalleryScene(app.Scenes());
    auto load = app.Scenes().LoadSceneAsync(scene);
    // Catches a load that has already failed when the call returns; one still in progress passes
    // through.
    if (load->IsDone() && !load->Error().empty()) {
        std::cerr << "floorbreaker-gallery: " << load->Error() << "\n";
        return 1;
    }

    if (!capture) return app.Run();

    if (!app.RunUntil([&] { return load->IsDone(); }, kMaxLoadFrames)) {
        std::cerr << "floorbreaker-gallery: the scene \"" << scene << "\" did not load\n";
        return 1;
    }
    // Not settling is only a warning: the picture is still taken and the exit code stays 0.
    if (!Engine::RunUntilSettled(app, Engine::GallerySettleFrames())) {
        std::cerr << "floorbreaker-gallery: the scene kept animating; capturing it as it is\n";
    }
    // The request has to come before the frame it concerns: RunFrame draws that frame, and only
    // then is there a picture to take.
    platform->CaptureNextFrame();
    app.RunFrame();
    const auto frame = platform->TakeCapturedFrame();
    if (!frame) {
        std::cerr << "floorbreaker-gallery: the frame could not be read back\n";
        return 1;
    }
    if (!Engine::WritePngFile(screenshot, *frame, error)) {
        std::cerr << "floorbreaker-gallery: " << error << "\n";
        return 1;
    }
    std::cout << "floorbreaker-gallery: wrote " << screenshot << " (" << frame->Width() << " x "
              << frame->Height() << ")\n";
    return 0;
}
