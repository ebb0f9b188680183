// floorbreaker: the game client. It starts the game on the embedded backend (a SQLite save in the data
// directory) or, with --server, against a running floorbreaker-server. --headless runs it without a
// window on the virtual clock (tests, bots); --screenshot PATH writes a PNG of the scene once it has
// settled (or at --screenshot-at seconds) and exits, drawn by the software renderer; --until-scene NAME
// exits once that scene stands alone and prints when (the start-up benchmark times launches with it).
#include "AppScenes.h"
#include "bot/PlayerBot.h"
#include "core/DataDir.h"
#include "engine/loop/Application.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/UserDataDirectory.h"
#include "game/app/GameApp.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/headless/TestDriver.h"
#include "platform/image/PngFile.h"
#include "platform/sdl/SdlPlatform.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>

namespace {

// Upper bound on the frames spent waiting for a scene to settle. The timed capture allows ten
// times as many, 18000, and --until-scene uses this number when --frames gives none.
constexpr int kMaxSettleFrames = 1800;

// Looks only at the environment, where a variable set to an empty string counts as unset.
// SDL_VIDEODRIVER is accepted too, because naming a driver such as dummy lets SDL start with no
// desktop.
bool HasDisplay() {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

// What to capture and when. An empty path means no capture, and main switches on that alone. The
// sizes here are overwritten from the window options before use, so --width and --height decide
// them.
struct Capture {
    std::string path;
    // Negative means waiting until the scene settles; 0 already selects a fixed moment.
    double atSeconds = -1.0;
    int width = 540;
    int height = 960;
};

// Runs until the capture moment, then writes the frame. `render` gives the last frame's pixels.
int RunAndCapture(Engine::Application& app, const Capture& capture,
                  const std::function<std::shared_ptr<Engine::Image>(std::string&)>& render) {
    // The result of RunUntil is not looked at: if the frame limit comes before the wanted time,
    // the frame reached by then is captured.
    if (capture.atSeconds >= 0.0) {
        app.RunUntil([&] { return app.Time() >= capture.atSeconds; }, kMaxSettleFrames * 10);
    } else if (!Engine::RunUntilSettled(app, 120, kMaxSettleFrames)) {
        std::cerr << "floorbreaker: the scene kept animating; capturing it as it is\n";
    }
    std::string error;
    const auto frame = render(error);
    if (!frame) {
        std::cerr << "floorbreaker: the frame could not be drawn: " << error << "\n";
        return 1;
    }
    if (!Engine::WritePngFile(capture.path, *frame, error)) {
        std::cerr << "floorbreaker: " << error << "\n";
        return 1;
    }
    std::cout << "floorbreaker: wrote " << capture.path << " (" << frame->Width() << " x " << frame->Height()
              << ")\n";
    return 0;
}

// Runs frames until `scene` is the only scene loaded (at most `maxFrames`), then prints the moment on the
// monotonic clock, so a caller that noted when it started the process knows how long the launch took, and
// the longest time between two frames. `frameTimes` prints every frame's time and the loaded scenes too.
int RunUntilScene(Engine::Application& app, const std::string& scene, int maxFrames, bool frameTimes) {
    using Clock = std::chrono::steady_clock;
    // Needs the target to be the only scene, so while another is still loaded beside it the size
    // is 2 and the wait goes on. It is asked before each frame and again after the loop.
    const auto alone = [&] {
        const auto loaded = app.Scenes().LoadedScenes();
        return loaded.size() == 1 && loaded.front()->Name() == scene;
    };
    double longestMs = 0.0;
    std::uint64_t longestFrame = 0;
    auto last = Clock::now();
    // If the target already stands alone, no frame runs and the longest time stays 0.
    for (int i = 0; i < maxFrames && !alone() && !app.QuitRequested(); ++i) {
        app.RunFrame();
        const auto now = Clock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - last).count();
        // Taken before the printing below, so with frameTimes the cost of printing one frame's
        // line counts towards the next frame's time.
        last = now;
        // The first frame's time is the set-up before it, not a frame.
        if (app.FrameCount() > 1 && ms > longestMs) {
            longestMs = ms;
            longestFrame = app.FrameCount();
        }
        if (frameTimes) {
            std::cout << "floorbreaker: frame " << app.FrameCount() << " " << ms << " ms, ends at "
                      << std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count()
                      << " ns";
            for (const Engine::Scene* loaded : app.Scenes().LoadedScenes())
                std::cout << " " << loaded->Name();
            std::cout << "\n";
        }
    }
    // The loop can also end at the frame limit or on a quit request, so the loaded scenes decide
    // success, not the reason the loop stopped.
    if (!alone()) {
        std::cerr << "floorbreaker: " << scene << " did not come\n";
        return 1;
    }
    // A fresh reading of the clock. steady_clock has no fixed calendar origin, so the printed
    // nanoseconds mean something only when compared with another reading of the same clock on the
    // same machine.
    const auto now = Clock::now().time_since_epoch();
    std::cout << "floorbreaker: " << scene << " at "
              << std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()
              << " ns on the monotonic clock, frame " << app.FrameCount() << ", longest frame " << longestMs
              << " ms (frame " << longestFrame << ")\n";
    return 0;
}

// Lets the bot play and prints what it did; 1 when it found a problem.
int RunBot(Bot::PlayerBot&& player) {
    const Bot::BotReport report = player.Play();
    std::cout << "bot: " << report.actions << " actions, " << report.battles << " battles ("
              << report.stageClears << " won), " << report.towerRuns << " tower runs, " << report.upgrades
              << " upgrades, " << report.draws << " draws, " << report.combines << " combines, "
              << report.equips << " equips, " << report.advertisements << " advertisements, "
              << report.bonusItems << " bonus items, " << report.trades << " gold bought\n";
    // The totals are already printed by now, so a run with problems still shows how far it got.
    // Reading front() below relies on Ok() being false only when the list holds an entry.
    if (report.Ok()) return 0;
    std::cout << "bot: " << report.problems.size() << " problem(s); the first: " << report.problems.front()
              << "\n";
    return 1;
}

} // namespace

// Sets defaults, lets the command line overwrite them, checks the names and modes, then builds
// either the headless platform or the SDL one and picks one way to run. The result is 2 for bad
// arguments caught by the checks here and 1 when start-up, drawing, the wait for a scene or the
// bot fails. Defaults must be set before their options are registered, since capture_default_str()
// reads the variable at that moment for the help text.
int main(int argc, char** argv) {
    CLI::App cli{"Floorbreaker"};
    Varnel::GameOptions game;
    // An installed or moved client finds its data beside it (<prefix>/share/floorbreaker); a build tree
    // falls back to the folders it was built from.
    if (auto terms = Core::FindData("localization/terms.csv", {FB_ASSET_DIR}))
        game.assetDirectory = terms->parent_path().parent_path();
    else
        game.assetDirectory = FB_ASSET_DIR;
    // The fallback is the parent of FB_PACK_DIR because the name searched for already begins with
    // packs/. One step up from the file found gives the packs folder itself, while the asset root
    // above lies two steps up from localization/terms.csv.
    if (auto pack = Core::FindData("packs/unit.pack", {std::filesystem::path(FB_PACK_DIR).parent_path()}))
        game.packDirectory = pack->parent_path();
    else
        game.packDirectory = FB_PACK_DIR;
    std::string scene = "SceneStart";
    std::string language;
    bool headless = false;
    // Doubles as the frame limit for --until-scene. A capture or a bot run never reads it, as both
    // return earlier.
    int frames = 0;
    Capture capture;
    Engine::SdlPlatformOptions options;
    bool bot = false;
    Bot::BotOptions botOptions;
    botOptions.out = &std::cout;
    cli.add_option("--data-dir", game.dataDirectory, "where the save, preferences and device id live");
    cli.add_option(
        "--server", game.serverUrl,
        "play against a floorbreaker-server at https://host:port (or http:// on a trusted network)");
    cli.add_option("--settings", game.settingsFile, "the deployment settings file (TOML)");
    cli.add_option("--scene", scene, "open the scene of this name")->capture_default_str();
    cli.add_flag("--headless", headless, "run without a window, on the virtual clock");
    cli.add_option("--frames", frames, "stop after this many frames (0: run until quit)")
        ->check(CLI::NonNegativeNumber);
    std::string untilScene;
    cli.add_option(
        "--until-scene", untilScene,
        "stop once this scene stands alone and print when, on the monotonic clock (launch timing)");
    bool frameTimes = false;
    cli.add_flag("--frame-times", frameTimes, "with --until-scene: print every frame's time");
    cli.add_option("--language", language, "the system language to report, e.g. ko-KR");
    cli.add_option("--screenshot", capture.path, "write a PNG of the settled scene to this file, then exit");
    cli.add_option("--screenshot-at", capture.atSeconds,
                   "capture at this many seconds instead of when settled");
    cli.add_option("--width", options.width, "window width")
        ->capture_default_str()
        ->check(CLI::Range(64, 8192));
    cli.add_option("--height", options.height, "window height")
        ->capture_default_str()
        ->check(CLI::Range(64, 8192));
    cli.add_flag("--software", options.software, "draw with the game's own rasterizer");
    cli.add_option(
           "--renderer", options.renderer,
           "auto (a GPU renderer unless it draws on the CPU), software (the game's own rasterizer), or "
           "an SDL render driver to use as it is (opengl, opengles2, ...)")
        ->capture_default_str();
    cli.add_option("--assets", game.assetDirectory, "the assets folder")->capture_default_str();
    cli.add_option("--packs", game.packDirectory, "the folder of the built asset packs")
        ->capture_default_str();
    cli.add_flag("--bot", bot,
                 "a bot plays the game through its screens on the virtual clock and reports (with "
                 "--headless, or in the window)");
    cli.add_option("--actions", botOptions.actions,
                   "the bot stops after this many taps and drags (0: no limit)")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--minutes", botOptions.gameMinutes, "the bot stops after this many minutes of game time")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--seed", botOptions.seed, "the bot's choices between equal options")
        ->capture_default_str();
    cli.add_option("--progress", botOptions.progressEvery,
                   "the bot prints a progress line every this many actions")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    cli.add_flag(
        "--buff-ads", botOptions.buffAdvertisements,
        "the bot also watches advertisements for buffs (they end on the backend's clock, not the game's)");
    cli.add_option("--bot-screens", botOptions.screenshotDirectory,
                   "where the bot saves its last screen and problems");
    // This macro returns from main on a parse error or on --help, so the code below sees only
    // values that passed their checks.
    CLI11_PARSE(cli, argc, argv);
    // Each of these modes takes over the whole run, and the branches below rely on at most one
    // being set.
    if (bot && !capture.path.empty()) {
        std::cerr << "floorbreaker: --bot and --screenshot do not go together; --bot-screens saves the bot's "
                     "screens\n";
        return 2;
    }

    const auto names = Varnel::GameApp::SceneNames();
    if (std::find(names.begin(), names.end(), scene) == names.end()) {
        std::cerr << "floorbreaker: no scene named \"" << scene << "\"; the scenes are:";
        for (const auto& name : names)
            std::cerr << " " << name;
        std::cerr << "\n";
        return 2;
    }
    // Without this check a mistyped name would run through the whole frame limit before failing,
    // 1800 frames by default.
    if (!untilScene.empty() && std::find(names.begin(), names.end(), untilScene) == names.end()) {
        std::cerr << "floorbreaker: no scene named \"" << untilScene << "\" to wait for\n";
        return 2;
    }
    const bool capturing = !capture.path.empty();
    capture.width = options.width;
    capture.height = options.height;
    // Filled in before the two platforms part ways, so a --headless run without --data-dir uses
    // the same user folder as a windowed one. HeadlessPlatform makes a temporary folder only when
    // it is handed an empty path.
    if (game.dataDirectory.empty()) game.dataDirectory = Engine::UserDataDirectory();

    if (headless) {
        Engine::HeadlessOptions headlessOptions;
        headlessOptions.dataPath = game.dataDirectory;
        if (!language.empty()) headlessOptions.systemLanguage = language;
        // The order of platform, application and client matters here and in the windowed branch:
        // each is built on the ones before it, and C++ destroys them in reverse, so the platform
        // goes last.
        Engine::HeadlessPlatform platform(headlessOptions);
        Engine::Application app(&platform, Engine::ApplicationOptions{true, 60});
        Varnel::GameApp client(app, &platform.Audio(), game);
        std::string error;
        if (!client.Start(error, scene)) {
            std::cerr << "floorbreaker: " << error << "\n";
            return 1;
        }
        // Warnings don't stop the run. They go to stderr, which keeps stdout for results.
        for (const auto& warning : client.Warnings())
            std::cerr << "floorbreaker: " << warning << "\n";
        if (capturing) {
            return RunAndCapture(app, capture, [&](std::string& e) {
                // Draws the frame already recorded; no further frame runs, unlike in the window's
                // version.
                return platform.RenderLastFrame(capture.width, capture.height, e);
            });
        }
        if (bot) return RunBot(Bot::PlayerBot(app, platform, botOptions));
        // With --frames 300 the wait ends after at most 300 frames, and with 0 after at most 1800.
        if (!untilScene.empty())
            return RunUntilScene(app, untilScene, frames > 0 ? frames : kMaxSettleFrames, frameTimes);
        if (frames > 0) {
            app.RunFrames(frames);
            return 0;
        }
        return app.Run();
    }

    // A capture passes without this check, as it asks for a hidden window and the software
    // renderer. If the platform still cannot be made, Create gives the reason below.
    if (!capturing && !HasDisplay()) {
        std::cerr
            << "floorbreaker: no display (DISPLAY and WAYLAND_DISPLAY are unset). Run it under a desktop or "
               "Xvfb, set SDL_VIDEODRIVER=dummy to run without one, or use --headless.\n";
        return 1;
    }
    if (bot) {
        // The bot on the real window: drawn and presented every frame, on the virtual clock so that it
        // plays at the machine's speed.
        options.frameLimiter = false;
        // Turning off the frame limiter is not enough, since vsync would still hold presented
        // frames to the display's refresh rate.
        options.vsync = false;
        options.audio = false;
    }
    if (capturing) {
        // Same pixels on every machine: the software renderer, the virtual clock, no waiting.
        options.software = true;
        options.frameLimiter = false;
        options.vsync = false;
        options.hidden = true;
        options.audio = false;
    }
    options.dataPath = game.dataDirectory;
    std::string error;
    auto platform = Engine::SdlPlatform::Create(options, error);
    if (!platform) {
        std::cerr << "floorbreaker: " << error << "\n";
        return 1;
    }
    // A capture or bot run takes the virtual clock here; an ordinary game follows real time.
    Engine::Application app(platform.get(), Engine::ApplicationOptions{capturing || bot, 60});
    Varnel::GameApp client(app, &platform->Audio(), game);
    if (!client.Start(error, scene)) {
        std::cerr << "floorbreaker: " << error << "\n";
        return 1;
    }
    for (const auto& warning : client.Warnings())
        std::cerr << "floorbreaker: " << warning << "\n";
    if (bot) {
        Engine::SdlPlatform& window = *platform;
        // The driver gets its input and its pictures through two functions, as its other
        // constructor accepts only a HeadlessPlatform. They hold references to objects owned by
        // main, which live until RunBot has returned.
        auto driver = std::make_unique<Engine::TestDriver>(
            app, [&window](const Engine::InputEvent& event) { window.Queue(event); },
            [&window, &app](int, int, std::string& e) {
                // The capture has to be requested before the frame runs and collected after it. So
                // each picture moves the game one frame on, and the size asked for is not used.
                window.CaptureNextFrame();
                app.RunFrame();
                auto frame = window.TakeCapturedFrame();
                if (!frame) e = "the window gave no frame";
                return frame;
            });
        return RunBot(Bot::PlayerBot(app, std::move(driver), botOptions));
    }
    if (!capturing) {
        if (!untilScene.empty())
            return RunUntilScene(app, untilScene, frames > 0 ? frames : kMaxSettleFrames, frameTimes);
        if (frames > 0) {
            app.RunFrames(frames);
            return 0;
        }
        return app.Run();
    }
    // Requests, runs a frame and collects, as for the bot. The picture therefore shows the frame
    // after the one on which the wait ended.
    return RunAndCapture(app, capture, [&](std::string&) {
        platform->CaptureNextFrame();
        app.RunFrame();
        return platform->TakeCapturedFrame();
    });
}
