// floorbreaker-balance: plays the game's economy with well-playing players against the real game
// service (a throwaway SQLite store, a clock moved by the battles' own durations) and writes a report of
// how long each stage takes, gold earned against gold spent, and the tower floor against time.
#include "BalanceReport.h"
#include "BalancePlayer.h"

#include "server/Config.h"
#include "server/Service.h"
#include "server/store/StoreFactory.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <iostream>
#include <spdlog/spdlog.h>
#include <unistd.h>

namespace {

// A folder of our own for the throwaway store, removed on every way out.
class ScratchFolder {
public:
    ScratchFolder() {
        // mkdtemp replaces the X characters in place, so it needs a writable string of our own.
        std::string pattern = (std::filesystem::temp_directory_path() / "fb-balance.XXXXXX").string();
        // On failure the path stays empty, which main tests before going on.
        if (mkdtemp(pattern.data())) _path = pattern;
    }
    ~ScratchFolder() {
        // The error_code form does not throw on a failed removal, as an exception leaving a
        // destructor would end the program.
        std::error_code ec;
        if (!_path.empty()) std::filesystem::remove_all(_path, ec);
    }
    const std::filesystem::path& Path() const { return _path; }

private:
    std::filesystem::path _path;
};

} // namespace

// Plays the runs one after another against a single service, then writes the report. Returns 0
// when all went well, 1 when the folder, the play or the report failed, and 2 when the report was
// written but some events were refused.
int main(int argc, char** argv) {
    CLI::App cli{"floorbreaker-balance: how long the game takes a player who plays well"};
    double hours = 24;
    int runs = 5;
    std::string out = "balance";
    std::string tables;
    // The options below write straight into this struct. The runs share it, and only the seed
    // changes between them.
    Balance::PlayerOptions player;
    cli.add_option("--hours", hours, "play time per run")->capture_default_str()->check(CLI::Range(0.01, 1000.0));
    cli.add_option("--runs", runs, "players (draws differ between them)")->capture_default_str()->check(CLI::Range(1, 200));
    cli.add_option("--out", out, "folder for balance.md, .csv, .svg and .png")->capture_default_str();
    cli.add_option("--tables", tables, "the CSV tables (default: the shipped ones)");
    cli.add_flag("--ads", player.watchAds, "watch rewarded advertisements (buffs, gold) within the daily limit");
    cli.add_option("--battle-overhead", player.battleOverheadSeconds, "seconds of taps around each battle")
        ->capture_default_str();
    std::uint32_t seed = 1;
    cli.add_option("--seed", seed, "seed of the battles' bonus-item rolls")->capture_default_str();
    std::int64_t predictActions = 0;
    cli.add_option("--predict-actions", predictActions,
                   "also print the stage the median player stands at after this many taps and drags")
        ->check(CLI::NonNegativeNumber);
    // This macro returns from main on a bad option or on --help, before any folder has been made.
    CLI11_PARSE(cli, argc, argv);

    // Declared outside the try block, so it is destroyed after the service and the store's file is
    // deleted only once the service is gone.
    ScratchFolder scratch;
    if (scratch.Path().empty()) {
        std::cerr << "floorbreaker-balance: cannot create a temporary folder\n";
        return 1;
    }
    try {
        GameServer::ServerConfig config;
        config.tablesDir = tables;
        config.logLevel = "warn";
        spdlog::set_level(spdlog::level::warn);
        config.database = "sqlite:" + (scratch.Path() / "balance.db").string();
        // Each run has its own clock; the service reads whichever player is moving.
        std::int64_t clockMs = 1'767'225'600'000; // 2026-01-01 00:00 UTC
        GameServer::ServiceHooks hooks;
        // The hook captures the variable and not its value, so the service sees each change of
        // clockMs at once. clockMs is declared before the service and therefore outlives it.
        hooks.clock = [&clockMs] { return clockMs; };
        GameServer::Service service(config, GameServer::OpenStore(config.database, config.store), std::move(hooks));
        // Built from the service's own tables, so that the players and the service work from the
        // same figures.
        const GameServer::Economy economy(config.economy, service.Tables());

        std::vector<Balance::RunResult> results;
        for (int run = 0; run < runs; ++run) {
            // Kept because clockMs is moved during the run, while the next run is placed relative
            // to this start.
            const std::int64_t start = clockMs;
            // Consecutive seeds make the runs differ but stay repeatable: --seed 1 with 5 runs
            // uses 1 to 5.
            player.seed = seed + static_cast<std::uint32_t>(run);
            Balance::BalancePlayer p(service, economy, clockMs, fmt::format("balance-player-{:04}", run + 1), player);
            p.Play(hours * 3600);
            // The results are gathered here because the player is gone at the end of this pass.
            results.push_back({p.History(), p.Milestones(), p.RefusedEvents()});
            const auto& last = p.History().back();
            std::cout << fmt::format("run {}: {:.1f} h, {} actions, stage {} of 15, tower floor {}, atk {} hp {}\n",
                                     run + 1, last.seconds / 3600, last.actions, last.frontier, last.towerBest,
                                     last.atkLevel, last.hpLevel);
            // The next player starts at a fixed distance from this start, however far the clock
            // was moved: for 24 h that is 86,400,000 + 86,400,000 ms, two days later. The extra
            // day keeps the clock from going back when a last battle runs past the end.
            clockMs = start + static_cast<std::int64_t>(hours * 3600 * 1000) + 86'400'000;
        }
        Balance::ReportOptions options;
        options.outDir = out;
        options.title = fmt::format("Floorbreaker balance: {} runs of {:g} h{}", runs, hours,
                                    player.watchAds ? ", with advertisements" : "");
        std::string error;
        if (!Balance::WriteReport(results, options, error)) {
            std::cerr << "floorbreaker-balance: " << error << "\n";
            return 1;
        }
        // After a successful report a text in `error` only means that the PNG is missing, so it is
        // shown without ending the program.
        if (!error.empty()) std::cerr << "floorbreaker-balance: " << error << "\n";
        std::cout << Balance::StageTable(results);
        // 0 is the default and means that no prediction was asked for.
        if (predictActions > 0)
            std::cout << fmt::format("predicted stage after {} actions: {}\n", predictActions,
                                     Balance::PredictedFrontier(results, predictActions));
        std::cout << "floorbreaker-balance: wrote " << (std::filesystem::path(out) / "balance.png").string() << "\n";
        std::int64_t refused = 0;
        for (const auto& r : results)
            refused += r.refused;
        // A separate code lets a script tell refused events from a failure; the report has been
        // written by then.
        return refused == 0 ? 0 : 2;
    } catch (const std::exception& e) {
        std::cerr << "floorbreaker-balance: " << e.what() << "\n";
        return 1;
    }
}
