// CPU time of one frame of the widget gallery (the loop's update plus submitting the draw list) at
// 540 x 960: with SDL's software renderer drawing the frame, and headless (recorded, not drawn).
#include "engine/loop/Application.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/SilentAudioDevice.h"
#include "gallery/GalleryScene.h"
#include "platform/app/AppScenes.h"
#include "platform/app/AppServices.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/sdl/SdlPlatform.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace {

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Loads the gallery and lets it settle, then times frames on the virtual clock.
void RunGallery(benchmark::State& state, Engine::IPlatform& platform, Engine::IAudioDevice& audio) {
    Engine::Application app(&platform, Engine::ApplicationOptions{true, 60});
    const auto data = std::filesystem::temp_directory_path() / "floorbreaker-bench";
    Engine::AppServices services({FB_ASSET_DIR, FB_PACK_DIR, data}, audio, "en-US");
    Engine::RegisterGalleryScene(app.Scenes());
    auto load = app.Scenes().LoadSceneAsync(Engine::kGalleryScene);
    if (!app.RunUntil([&] { return load->IsDone(); }, 600) || !load->Error().empty()) {
        state.SkipWithError("the gallery did not load");
        return;
    }
    app.RunFrames(120);
    for (auto _ : state) {
        const double start = ThreadCpuSeconds();
        app.RunFrame();
        state.SetIterationTime(ThreadCpuSeconds() - start);
    }
}

void BM_GalleryFrameSoftwareRenderer(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Engine::SdlPlatformOptions options;
    options.software = true;
    options.frameLimiter = false;
    options.vsync = false;
    options.hidden = true;
    options.audio = false;
    options.dataPath = std::filesystem::temp_directory_path() / "floorbreaker-bench";
    std::string error;
    auto platform = Engine::SdlPlatform::Create(options, error);
    if (!platform) {
        state.SkipWithError(error.c_str());
        return;
    }
    RunGallery(state, *platform, platform->Audio());
}

void BM_GalleryFrameHeadless(benchmark::State& state) {
    Engine::HeadlessPlatform platform;
    RunGallery(state, platform, platform.Audio());
}

} // namespace

BENCHMARK(BM_GalleryFrameSoftwareRenderer)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GalleryFrameHeadless)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
