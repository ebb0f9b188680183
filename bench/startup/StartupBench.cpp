// Launch to the main scene on the wall clock, as a returning guest starts the game: the game's setup,
// the embedded backend coming up, the start flags, the guest sign-in, the user data, the start scene's
// 0.5 s and the loading scene's 1 s bar. Frames are paced at 60 a second, as on a phone.
#include "engine/loop/Application.h"
#include "engine/scene/SceneManager.h"
#include "game/app/GameApp.h"
#include "game/app/LoginManager.h"
#include "platform/headless/HeadlessPlatform.h"
#include "engine/services/PlayerPrefs.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

Varnel::GameOptions Options(const std::filesystem::path& data) {
    Varnel::GameOptions options;
    options.dataDirectory = data;
    options.assetDirectory = FB_ASSET_DIR;
    options.packDirectory = FB_PACK_DIR;
    options.emailPrompt = [](std::function<void(std::optional<std::string>)> answer) { answer(std::nullopt); };
    return options;
}

bool OnlyMain(Engine::Application& app) {
    const auto scenes = app.Scenes().LoadedScenes();
    return scenes.size() == 1 && scenes.front()->Name() == "SceneMain";
}

// One launch; the seconds until the main scene stands alone, or a negative number if it never came.
double Launch(const std::filesystem::path& data, bool virtualClock) {
    const auto start = Clock::now();
    Engine::HeadlessPlatform platform(Engine::HeadlessOptions{"en-US", data, true});
    Engine::Application app(&platform, Engine::ApplicationOptions{virtualClock, 60});
    Varnel::GameApp game(app, &platform.Audio(), Options(data));
    std::string error;
    if (!game.Start(error)) return -1.0;
    constexpr auto kFrame = std::chrono::microseconds(16667);
    auto next = Clock::now();
    for (int frame = 0; frame < 60 * 20; ++frame) {
        app.RunFrame();
        if (OnlyMain(app)) return std::chrono::duration<double>(Clock::now() - start).count();
        if (virtualClock) {
            std::this_thread::yield();
        } else {
            next += kFrame;
            std::this_thread::sleep_until(next);
        }
    }
    return -1.0;
}

// A data folder whose guest has signed in once, so a launch goes straight through.
std::filesystem::path SignedInGuest() {
    const auto data = std::filesystem::temp_directory_path() / ("fb-bench-start-" + std::to_string(::getpid()));
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    {
        Engine::PlayerPrefs prefs(data / "prefs.json");
        prefs.SetInt("logintype", 1);
    }
    Launch(data, /*virtualClock=*/true);
    return data;
}

void BM_LaunchToMainScene(benchmark::State& state) {
    const auto data = SignedInGuest();
    double worst = 0.0;
    for (auto _ : state) {
        const double seconds = Launch(data, /*virtualClock=*/false);
        if (seconds < 0.0) {
            state.SkipWithError("the main scene never came");
            break;
        }
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["worst_s"] = worst;
    std::filesystem::remove_all(data);
}

} // namespace

BENCHMARK(BM_LaunchToMainScene)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
