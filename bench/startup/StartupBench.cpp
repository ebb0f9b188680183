// Launch to the main scene on the wall clock, as a returning guest starts the game: the game's setup,
// the embedded backend coming up, the start flags, the guest sign-in, the user data, the start scene's
// 0.5 s and the loading scene's 1 s bar. Frames are paced at 60 a second, as on a phone. In-process on
// the headless platform (BM_LaunchToMainScene), and as the client executable on SDL's dummy video
// (BM_ProcessLaunchToMainScene), which adds the process start, SDL, the font and real drawing.
#include "engine/loop/Application.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/ui/Slider.h"
#include "game/app/GameApp.h"
#include "game/app/LoginManager.h"
#include "game/app/SceneLoading.h"
#include "game/app/SceneStart.h"
#include "game/net/IBackend.h"
#include "game/state/AssetBundleDocument.h"
#include "platform/headless/HeadlessPlatform.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

Varnel::GameOptions Options(const std::filesystem::path& data) {
    Varnel::GameOptions options;
    options.dataDirectory = data;
    options.assetDirectory = FB_ASSET_DIR;
    options.packDirectory = FB_PACK_DIR;
    options.emailPrompt = [](std::function<void(std::optional<std::string>)> answer) {
        answer(std::nullopt);
    };
    return options;
}

bool OnlyMain(Engine::Application& app) {
    const auto scenes = app.Scenes().LoadedScenes();
    return scenes.size() == 1 && scenes.front()->Name() == "SceneMain";
}

// One launch; the seconds until the main scene stands alone, or a negative number if it never came.
double Launch(const std::filesystem::path& data, bool virtualClock) {
    // The packs are process-wide: empty the store so that every launch loads them, as a new process does.
    Varnel::AssetBundleDocument::Instance().AssetBundle().Clear();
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

// What one can see of the start sequence from outside, after a frame.
std::vector<std::string> Facts(Engine::Application& app) {
    std::vector<std::string> facts;
    for (const Engine::Scene* scene : app.Scenes().LoadedScenes())
        facts.push_back("scene " + scene->Name() + " loaded");
    if (Varnel::Web::Backend::Get()->IsAvailable()) facts.push_back("backend available");
    if (auto* start = app.FindComponentOfType<Varnel::SceneStart>(Engine::EFind::IncludeInactive)) {
        for (auto [bit, name] :
             {std::pair{4, "InitUI"}, std::pair{2, "AssetBundle"}, std::pair{8, "Language"}})
            if ((start->_eCompleted & bit) != 0) facts.push_back(std::string("flag ") + name);
    }
    const auto packs = Varnel::AssetBundleDocument::Instance().AssetBundle().Count();
    for (std::size_t i = 1; i <= packs; ++i)
        facts.push_back("pack " + std::to_string(i) + " stored");
    if (Varnel::LoginManager::Instance().IsCompleteLogin.Value()) facts.push_back("signed in");
    if (auto* loading = app.FindComponentOfType<Varnel::SceneLoading>(Engine::EFind::IncludeInactive);
        loading != nullptr && loading->_progress != nullptr) {
        if (loading->_progress->NormalizedValue() > 0.0f) facts.push_back("bar moving");
        if (loading->_progress->NormalizedValue() >= 1.0f) facts.push_back("bar full");
    }
    return facts;
}

// One launch, printed frame by frame: when each step of the start sequence happened, in milliseconds
// since launch, and how long each frame's own work took.
void PrintTimeline(const std::filesystem::path& data) {
    Varnel::AssetBundleDocument::Instance().AssetBundle().Clear();
    const auto start = Clock::now();
    auto ms = [&](Clock::time_point at) {
        return std::chrono::duration<double, std::milli>(at - start).count();
    };
    auto platform = std::make_unique<Engine::HeadlessPlatform>(Engine::HeadlessOptions{"en-US", data, true});
    std::printf("%8.1f ms  headless platform\n", ms(Clock::now()));
    Engine::Application app(platform.get(), Engine::ApplicationOptions{false, 60});
    std::printf("%8.1f ms  application\n", ms(Clock::now()));
    Varnel::GameApp game(app, &platform->Audio(), Options(data));
    std::string error;
    if (!game.Start(error)) {
        std::printf("start failed: %s\n", error.c_str());
        return;
    }
    std::printf("%8.1f ms  GameApp::Start\n", ms(Clock::now()));
    std::vector<std::string> seen;
    constexpr auto kFrame = std::chrono::microseconds(16667);
    auto next = Clock::now();
    for (int frame = 1; frame <= 60 * 20; ++frame) {
        const auto begun = Clock::now();
        app.RunFrame();
        const auto ended = Clock::now();
        std::string news;
        for (const auto& fact : Facts(app)) {
            if (std::find(seen.begin(), seen.end(), fact) != seen.end()) continue;
            seen.push_back(fact);
            news += (news.empty() ? "" : ", ") + fact;
        }
        if (!news.empty() || ms(ended) - ms(begun) > 4.0 || std::getenv("FB_TIMELINE_ALL") != nullptr)
            std::printf("%8.1f ms  frame %3d (%5.1f ms work, t %.6f)  %s\n", ms(begun), frame,
                        ms(ended) - ms(begun), app.Time(), news.c_str());
        if (OnlyMain(app)) {
            std::printf("%8.1f ms  the main scene stands alone\n", ms(Clock::now()));
            return;
        }
        next += kFrame;
        std::this_thread::sleep_until(next);
    }
}

// A data folder whose guest has signed in once, so a launch goes straight through.
std::filesystem::path SignedInGuest() {
    const auto data =
        std::filesystem::temp_directory_path() / ("fb-bench-start-" + std::to_string(::getpid()));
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

// The client executable as a player starts it, from the exec to its main scene: the process start, SDL
// (dummy video, software drawing), the font, the game's set-up and the start sequence, with the window's
// frame limiter pacing it. The seconds, or a negative number when it failed.
double ProcessLaunch(const std::filesystem::path& data, std::uint64_t& frames) {
    int out[2];
    if (::pipe(out) != 0) return -1.0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "SDL_VIDEODRIVER=", 16) != 0 && std::strncmp(*e, "SDL_AUDIODRIVER=", 16) != 0)
            env.emplace_back(*e);
    }
    env.emplace_back("SDL_VIDEODRIVER=dummy");
    env.emplace_back("SDL_AUDIODRIVER=dummy");
    std::vector<char*> envp;
    for (auto& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string exe = FB_CLIENT_EXE;
    std::string dataArg = data.string();
    std::vector<std::string> args = {exe, "--data-dir", dataArg, "--until-scene", "SceneMain"};
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    const auto start = Clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string printed;
    char buffer[256];
    for (ssize_t n; spawned == 0 && (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        printed.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1.0;
    // "floorbreaker: SceneMain at <ns> ns on the monotonic clock, frame <n>"
    long long at = 0;
    unsigned long long frame = 0;
    const auto found = printed.find("SceneMain at ");
    if (found == std::string::npos ||
        std::sscanf(printed.c_str() + found, "SceneMain at %lld ns on the monotonic clock, frame %llu", &at,
                    &frame) != 2)
        return -1.0;
    frames = frame;
    const auto startNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
    return static_cast<double>(at - startNs) / 1e9;
}

void BM_ProcessLaunchToMainScene(benchmark::State& state) {
    const auto data = SignedInGuest();
    double worst = 0.0;
    std::uint64_t frames = 0;
    for (auto _ : state) {
        const double seconds = ProcessLaunch(data, frames);
        if (seconds < 0.0) {
            state.SkipWithError("the client did not reach its main scene");
            break;
        }
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["worst_s"] = worst;
    state.counters["frames"] = static_cast<double>(frames);
    std::filesystem::remove_all(data);
}

} // namespace

BENCHMARK(BM_ProcessLaunchToMainScene)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaunchToMainScene)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // --timeline: one launch, step by step, instead of the benchmark.
    if (argc > 1 && std::strcmp(argv[1], "--timeline") == 0) {
        const auto data = SignedInGuest();
        PrintTimeline(data);
        std::filesystem::remove_all(data);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
