// The client's figures on this machine, headless on the virtual clock with the embedded backend:
//   - launch to the main scene: wall time from creating the game to the main screen being shown;
//   - frame time of the main screen and of a running battle: one frame's update plus drawing it with
//     SDL's software renderer, median and 99th percentile, at each size asked for;
//   - the process's peak resident memory.
//   bench_client [--frames N] [--size 540x960 --size 1080x1920]
#include "bot/PlayerBot.h"
#include "engine/loop/Application.h"
#include "game/app/GameApp.h"
#include "platform/headless/HeadlessPlatform.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <iostream>
#include <sys/resource.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Size {
    int width = 540;
    int height = 960;
};

double Millis(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Median and 99th percentile of `frames` frames, each updated and drawn at `size`.
std::pair<double, double> FrameTimes(Engine::Application& app, Engine::HeadlessPlatform& platform, Size size,
                                     int frames) {
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(frames));
    std::string error;
    for (int i = 0; i < frames; ++i) {
        const auto start = Clock::now();
        app.RunFrame();
        if (!platform.RenderLastFrame(size.width, size.height, error)) {
            std::cerr << "bench_client: drawing failed: " << error << "\n";
            std::exit(1);
        }
        times.push_back(Millis(Clock::now() - start));
    }
    std::sort(times.begin(), times.end());
    const auto at = [&](double q) {
        return times[std::min(times.size() - 1, static_cast<std::size_t>(q * times.size()))];
    };
    return {at(0.5), at(0.99)};
}

} // namespace

int main(int argc, char** argv) {
    CLI::App cli{"bench_client: launch time, frame times and peak memory of the client"};
    int frames = 600;
    std::vector<std::string> sizes{"540x960", "1080x1920"};
    cli.add_option("--frames", frames, "frames measured per screen and size")->capture_default_str();
    cli.add_option("--size", sizes, "drawing sizes, WIDTHxHEIGHT")->capture_default_str();
    CLI11_PARSE(cli, argc, argv);
    std::vector<Size> parsed;
    for (const auto& text : sizes) {
        Size s;
        if (std::sscanf(text.c_str(), "%dx%d", &s.width, &s.height) != 2 || s.width < 64 || s.height < 64) {
            std::cerr << "bench_client: a size is WIDTHxHEIGHT, e.g. 540x960; not \"" << text << "\"\n";
            return 2;
        }
        parsed.push_back(s);
    }

    char pattern[] = "/tmp/fb-bench-client.XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (folder == nullptr) {
        std::cerr << "bench_client: no scratch folder\n";
        return 1;
    }
    int status = 0;
    {
        const auto launch = Clock::now();
        Engine::HeadlessOptions options;
        options.dataPath = folder;
        Engine::HeadlessPlatform platform(options);
        Engine::Application app(&platform, Engine::ApplicationOptions{true, 60});
        Varnel::GameOptions game;
        game.assetDirectory = FB_ASSET_DIR;
        game.packDirectory = FB_PACK_DIR;
        game.dataDirectory = folder;
        Varnel::GameApp client(app, &platform.Audio(), game);
        std::string error;
        if (!client.Start(error)) {
            std::cerr << "bench_client: " << error << "\n";
            return 1;
        }
        Bot::BotOptions botOptions;
        botOptions.actions = 0;
        Bot::PlayerBot bot(app, platform, botOptions);
        if (!bot.SignIn()) {
            std::cerr << "bench_client: the main scene did not open\n";
            return 1;
        }
        fmt::print("launch to main scene: {:.0f} ms wall, {:.1f} s of game time\n",
                   Millis(Clock::now() - launch), app.Time());

        for (const Size size : parsed) {
            const auto [median, p99] = FrameTimes(app, platform, size, frames);
            fmt::print("main screen under the tutorial {}x{}: frame median {:.2f} ms, p99 {:.2f} ms\n",
                       size.width, size.height, median, p99);
        }
        // A new player's first battle is the tutorial's; the main screen and the battle measured come after.
        if (!bot.FollowTutorial()) {
            std::cerr << "bench_client: the tutorial could not be played\n";
            return 1;
        }
        app.RunFrames(120);
        for (const Size size : parsed) {
            const auto [median, p99] = FrameTimes(app, platform, size, frames);
            fmt::print("main screen {}x{}: frame median {:.2f} ms, p99 {:.2f} ms\n", size.width, size.height,
                       median, p99);
        }
        if (!bot.BeginStage(0)) {
            std::cerr << "bench_client: the first stage did not start\n";
            status = 1;
        } else {
            for (const Size size : parsed) {
                const auto [median, p99] = FrameTimes(app, platform, size, frames);
                fmt::print("battle {}x{}: frame median {:.2f} ms, p99 {:.2f} ms\n", size.width, size.height,
                           median, p99);
            }
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    fmt::print("peak resident memory: {:.1f} MB\n", usage.ru_maxrss / 1024.0);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return status;
}
