// bench_game: the real game, played by the bot through its own screens in SDL's software renderer, timed
// frame by frame on the main thread. Every frame is put down to the screen it showed (a scene, a panel
// of the main screen, a popup, a stage or tower battle) and each change of screen to the pair it joined;
// the report gives per screen the median, 99th percentile and maximum CPU and wall time of a frame and
// the frames over 16.7 ms, and the resident memory at its peak and after 10 and 30 minutes of play.
//
//     bench_game [--width 1080 --height 2340] [--minutes 30] [--seed 1] [--out report.md]
//
// Frames run as fast as the machine allows on the virtual clock, so the game's minutes pass in seconds;
// --wall runs them at 60 a second on the real clock instead, for the memory a person's session sees.
#include "bot/PlayerBot.h"
#include "engine/loop/Application.h"
#include "engine/object/Node.h"
#include "engine/object/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/ViewManager.h"
#include "game/app/GameApp.h"
#include "game/battle/InfinityController.h"
#include "game/state/GameDocument.h"
#include "platform/headless/TestDriver.h"
#include "platform/sdl/SdlPlatform.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Counts the calling thread alone, so work handed to other threads is missing from the CPU figures
// while the wall figures cover any wait for it. Two readings can be subtracted only when both come
// from the same thread.
double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The steady clock's epoch is arbitrary, so only the difference of two readings means anything;
// changes to the system time do not disturb it.
double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Resident memory of the process, in MB (from /proc).
double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    // The first two fields of statm are the total and the resident size, counted in pages. With
    // 4096-byte pages, 51200 resident pages give 200 MB; if the file cannot be read, the result is
    // 0.
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The screen a frame shows, as a player would name it.
std::string ScreenOf(Engine::Application& app, Engine::TestDriver& driver) {
    const auto loaded = app.Scenes().LoadedScenes();
    // Unless SceneMain is the only scene loaded, the frame is named after its scenes, joined with
    // "+" when several are loaded at once. The checks after this one therefore run for the main
    // scene alone.
    if (loaded.size() != 1 || loaded.front()->Name() != "SceneMain") {
        std::string names;
        for (const Engine::Scene* scene : loaded)
            names += (names.empty() ? "" : "+") + scene->Name();
        return names.empty() ? "none" : names;
    }
    // The newest entry of the navigation history wins over everything below, so a popup opened
    // during a battle is counted as the popup and not as the battle.
    const auto& history = app.Views().NavigationHistory();
    std::string where;
    if (!history.empty()) where = "popup " + history.back().elementName;
    if (where.empty() && Varnel::GameDocument::Instance().IsBattle.Value()) {
        bool tower = false;
        // The visitor overwrites tower at each node it sees, so the false it returns on a hit has
        // to end the walk; a later node would set tower back to false.
        app.Scenes().WalkAll(Engine::EFind::ActiveOnly, [&](const Engine::Node& node) {
            const auto* infinity = node.GetComponent<Varnel::InfinityController>();
            tower = infinity != nullptr && infinity->IsInfinityBattle();
            return !tower;
        });
        where = tower ? "tower battle" : "stage battle";
    }
    if (where.empty()) {
        app.Scenes().WalkAll(Engine::EFind::ActiveOnly, [&](const Engine::Node& node) {
            // Only direct children of a node named "Panels" can name the screen, and the first one
            // the driver finds visible is taken.
            if (node.Parent() == nullptr || node.Parent()->Name() != "Panels") return true;
            if (!driver.IsVisible(node.Path())) return true;
            where = "panel " + node.Name();
            return false;
        });
    }
    return where.empty() ? "main" : where;
}

struct Frame {
    double cpuMs = 0;
    double wallMs = 0;
};

// Keeps each frame rather than running totals, because percentiles need the whole distribution.
// The frames live in the measured process: 30 minutes at 60 frames a second is 108000 frames of 16
// bytes, about 1.7 MB of the resident memory reported.
struct Figures {
    std::vector<Frame> frames;
    void Add(const Frame& f) { frames.push_back(f); }
};

// Takes its own copy because it sorts. The rank is rounded to the nearest index: for 200 values, p
// = 0.99 gives 0.99 * 199 + 0.5 = 197.51, so index 197, and p = 1.0 gives index 199, the maximum.
// No values give 0.
double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

// Writes one table line; its cells must stay in the order of the columns in kHeader.
std::string Row(const std::string& name, const Figures& f) {
    std::vector<double> cpu, wall;
    int slow = 0;
    for (const Frame& frame : f.frames) {
        cpu.push_back(frame.cpuMs);
        wall.push_back(frame.wallMs);
        // A frame is slow by its wall time, not its CPU time, and only when strictly over a
        // sixtieth of a second.
        if (frame.wallMs > 1000.0 / 60.0) ++slow;
    }
    return fmt::format("| {} | {} | {:.2f} | {:.2f} | {:.2f} | {:.2f} | {:.2f} | {:.2f} | {} |\n", name,
                       f.frames.size(), Percentile(cpu, 0.5), Percentile(cpu, 0.99), Percentile(cpu, 1.0),
                       Percentile(wall, 0.5), Percentile(wall, 0.99), Percentile(wall, 1.0), slow);
}

// The one placeholder takes the title of the first column, so the same header serves both tables.
// Row must fill as many columns as are named here.
constexpr const char* kHeader =
    "| {} | frames | CPU median ms | CPU p99 ms | CPU max ms | wall median ms | wall p99 ms | wall max ms | "
    "frames over 16.7 ms |\n|---|---|---|---|---|---|---|---|---|\n";

} // namespace

int main(int argc, char** argv) {
    CLI::App cli{"bench_game: frame times and memory of the real game, played by the bot"};
    Engine::SdlPlatformOptions options;
    // Defaults have to be set before the options are added, since capture_default_str records the
    // values held at that moment for the help text.
    options.width = 540;
    options.height = 960;
    double minutes = 30;
    std::uint32_t seed = 1;
    std::string out;
    std::string dataDir;
    bool wall = false;
    cli.add_option("--width", options.width, "window width in pixels")->capture_default_str();
    cli.add_option("--height", options.height, "window height in pixels")->capture_default_str();
    cli.add_option("--minutes", minutes, "minutes of game time the bot plays")->capture_default_str();
    cli.add_option("--seed", seed, "the bot's seed")->capture_default_str();
    cli.add_option("--out", out, "also write the report to this file");
    cli.add_option("--data-dir", dataDir, "the save to play (default: a new one, removed afterwards)");
    cli.add_flag("--wall", wall,
                 "run at 60 frames a second on the real clock instead of as fast as possible");
    CLI11_PARSE(cli, argc, argv);

    // The last argument 0 keeps a driver already chosen in the environment. Both variables must be
    // set before the platform is created below, which is when SDL would look at them.
    if (std::getenv("DISPLAY") == nullptr) setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::filesystem::path scratch;
    if (dataDir.empty()) {
        // mkdtemp replaces the X's in place, so it needs a writable string, and pattern holds the
        // real folder name afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "fb-bench-game.XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::cerr << "bench_game: cannot create a temporary folder\n";
            return 1;
        }
        // scratch is set only for a folder made here; staying empty is what protects a save given
        // with --data-dir from the removal at the end.
        scratch = dataDir = pattern;
    }

    Varnel::GameOptions game;
    game.assetDirectory = FB_ASSET_DIR;
    game.packDirectory = FB_PACK_DIR;
    game.dataDirectory = dataDir;
    options.software = true;
    options.audio = false;
    // Goes together with the clock chosen for the Application below: real clock with the limiter,
    // or virtual clock without it.
    options.frameLimiter = wall;
    options.vsync = false;
    options.dataPath = dataDir;
    std::string error;
    auto platform = Engine::SdlPlatform::Create(options, error);
    if (!platform) {
        std::cerr << "bench_game: " << error << "\n";
        return 1;
    }
    // This block destroys the client and the application before the scratch folder is removed. The
    // platform is declared outside it because the application holds a raw pointer to it and must
    // not outlive it.
    int exitCode = 0;
    {
        Engine::Application app(platform.get(), Engine::ApplicationOptions{!wall, 60});
        Varnel::GameApp client(app, &platform->Audio(), game);
        if (!client.Start(error, "SceneStart")) {
            std::cerr << "bench_game: " << error << "\n";
            return 1;
        }
        Engine::SdlPlatform& window = *platform;
        // Input goes into the window's queue. For a picture, the capture is requested first and a
        // frame is then run to fill it, so looking at the screen moves the game on by a frame; the
        // two ints passed in are ignored.
        auto driver = std::make_unique<Engine::TestDriver>(
            app, [&window](const Engine::InputEvent& event) { window.Queue(event); },
            [&window, &app](int, int, std::string& e) {
                window.CaptureNextFrame();
                app.RunFrame();
                auto frame = window.TakeCapturedFrame();
                if (!frame) e = "the window gave no frame";
                return frame;
            });
        // Taken before the unique_ptr is moved into the bot: the move leaves the driver where it
        // is, so the observer can go on using it while the bot plays.
        Engine::TestDriver& seeing = *driver;

        std::map<std::string, Figures> screens, changes;
        // Matches what ScreenOf returns with nothing loaded, so the first scene to appear is
        // recorded as a change from "none".
        std::string current = "none";
        double cpuAt = 0, wallAt = 0, peakMb = 0;
        std::map<int, double> memoryAt; // game minutes -> MB
        // Called with true as a frame begins and with false as it ends; the start readings are
        // kept in cpuAt and wallAt between the two calls.
        app.ObserveFrames([&](bool begins) {
            if (begins) {
                cpuAt = ThreadCpuSeconds();
                wallAt = WallSeconds();
                return;
            }
            // Both clocks are read before ScreenOf walks the scenes, so the cost of finding the
            // screen's name is not charged to the frame.
            const Frame frame{(ThreadCpuSeconds() - cpuAt) * 1000.0, (WallSeconds() - wallAt) * 1000.0};
            const std::string shown = ScreenOf(app, seeing);
            // A frame that ends on another screen than the one before it goes into the changes
            // only, so the cost of opening a screen does not distort that screen's own figures.
            if (shown != current)
                changes[current + " to " + shown].Add(frame);
            else
                screens[shown].Add(frame);
            current = shown;
            // Memory is sampled once in 60 frames, so a peak that comes and goes between two
            // samples is not seen.
            if (app.FrameCount() % 60 == 0) {
                const double mb = ResidentMegabytes();
                peakMb = std::max(peakMb, mb);
                // The first sample at or past a mark is kept: mark 10 is taken once app.Time()
                // reaches 600 seconds. Marks that the run does not reach stay out of the map and
                // so out of the report.
                for (const int mark : {1, 10, 30})
                    if (!memoryAt.count(mark) && app.Time() >= mark * 60.0) memoryAt[mark] = mb;
            }
        });

        Bot::BotOptions botOptions;
        botOptions.gameMinutes = minutes;
        botOptions.actions = 0;
        botOptions.seed = seed;
        std::ostringstream botLog;
        botOptions.out = &botLog;
        const Bot::BotReport report = Bot::PlayerBot(app, std::move(driver), botOptions).Play();
        // The observer refers to the driver given to the bot, a temporary that ended with the
        // statement above, and to locals of this block. It has to be detached before another frame
        // runs.
        app.ObserveFrames({});
        // A problem only changes the exit code; the figures gathered so far are still reported.
        if (!report.Ok()) {
            std::cerr << "bench_game: the bot found a problem: " << report.problems.front() << "\n";
            exitCode = 1;
        }

        std::string md = fmt::format("# bench_game at {} x {}, {} game minutes, seed {}{}\n\n", options.width,
                                     options.height, minutes, seed, wall ? ", real clock" : "");
        md += fmt::format(kHeader, "screen");
        for (const auto& [name, figures] : screens)
            md += Row(name, figures);
        md += "\n" + fmt::format(kHeader, "screen change");
        for (const auto& [name, figures] : changes)
            md += Row(name, figures);
        md += fmt::format("\nResident memory: peak {:.0f} MB", peakMb);
        for (const auto& [mark, mb] : memoryAt)
            md += fmt::format(", after {} min {:.0f} MB", mark, mb);
        md += fmt::format("\nThe bot: {} actions, {} battles, {} tower runs over {:.0f} game minutes\n",
                          report.actions, report.battles, report.towerRuns, app.Time() / 60.0);
        std::cout << md;
        if (!out.empty()) std::ofstream(out) << md;
    }
    // The error_code overload does not throw on a file system error, so a failed removal leaves
    // the exit code as it is.
    if (!scratch.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    }
    return exitCode;
}
