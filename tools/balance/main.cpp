// floorbreaker-balance: plays the game's economy with well-playing players against the real game
// service (a throwaway SQLite store, a clock moved by the battles' own durations) and writes a report of
// how long each stage takes, gold earned against gold spent, and the tower floor against time.
#include "BalancePlayer.h"
#include "BalanceReport.h"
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

// One side of a comparison: the tables and economy its players play.
struct Variant {
    std::string tables;
    std::string economy;
};

// Plays `runs` players on `variant`, each against a service and store of its own, seeded from `seed` and
// its run number, so the same command gives the same figures and two variants meet the same luck.
std::vector<Balance::RunResult> PlayVariant(const Variant& variant, const std::filesystem::path& folder,
                                            int runs, double hours, std::uint32_t seed,
                                            Balance::PlayerOptions player, bool quiet) {
    GameServer::ServerConfig config;
    config.tablesDir = variant.tables;
    config.logLevel = "warn";
    if (!variant.economy.empty()) GameServer::LoadEconomyConfig(variant.economy, config.economy);
    std::vector<Balance::RunResult> results;
    for (int run = 0; run < runs; ++run) {
        config.database = "sqlite:" + (folder / fmt::format("run-{:03}.db", run + 1)).string();
        std::int64_t clockMs = 1'767'225'600'000; // 2026-01-01 00:00 UTC
        GameServer::ServiceHooks hooks;
        hooks.clock = [&clockMs] { return clockMs; };
        hooks.randomSeed = (static_cast<std::uint64_t>(seed) << 20) + static_cast<std::uint64_t>(run);
        GameServer::Service service(config, GameServer::OpenStore(config.database, config.store),
                                    std::move(hooks));
        const GameServer::Economy economy(config.economy, service.Tables());
        player.seed = seed + static_cast<std::uint32_t>(run);
        Balance::BalancePlayer p(service, economy, clockMs, fmt::format("balance-player-{:04}", run + 1),
                                 player);
        p.Play(hours * 3600);
        results.push_back({p.History(), p.Milestones(), p.RefusedEvents()});
        const auto& last = p.History().back();
        if (!quiet)
            std::cout << fmt::format(
                "run {}: {:.1f} h, {} actions, stage {} of 15, tower floor {}, atk {} hp {}\n", run + 1,
                last.seconds / 3600, last.actions, last.frontier, last.towerBest, last.atkLevel,
                last.hpLevel);
    }
    return results;
}

std::int64_t Refused(const std::vector<Balance::RunResult>& results) {
    std::int64_t refused = 0;
    for (const auto& r : results)
        refused += r.refused;
    return refused;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App cli{"floorbreaker-balance: how long the game takes a player who plays well"};
    double hours = 24;
    int runs = 5;
    std::string out = "balance";
    Variant a, b;
    Balance::PlayerOptions player;
    cli.add_option("--hours", hours, "hours of play per run")
        ->capture_default_str()
        ->check(CLI::Range(0.01, 1000.0));
    cli.add_option("--runs", runs, "players (draws differ between them)")
        ->capture_default_str()
        ->check(CLI::Range(1, 200));
    cli.add_option("--out", out, "folder for balance.md, .csv, .svg and .png")->capture_default_str();
    cli.add_option("--tables", a.tables, "the CSV tables (default: the shipped ones)");
    cli.add_option("--economy", a.economy,
                   "an economy file read over the defaults (default: the built-in values)");
    cli.add_option("--b-tables", b.tables, "compare with these tables: the same players and seeds on both");
    cli.add_option("--b-economy", b.economy,
                   "compare with this economy file: the same players and seeds on both");
    cli.add_flag("--ads", player.watchAds,
                 "watch rewarded advertisements (buffs, gold) within the daily limit");
    cli.add_option(
           "--sessions-per-day", player.sessionsPerDay,
           "play this many sessions a day, evenly spaced; buffs and the advertisements' daily limit run "
           "on the real clock between them (default 0: play without breaks)")
        ->check(CLI::Range(0, 48));
    double sessionMinutes = 20;
    cli.add_option("--session-minutes", sessionMinutes, "minutes of play in one session")
        ->capture_default_str()
        ->check(CLI::Range(1.0, 1440.0));
    cli.add_option("--battle-overhead", player.battleOverheadSeconds, "seconds of taps around each battle")
        ->capture_default_str();
    std::uint32_t seed = 1;
    cli.add_option("--seed", seed, "seed of everything random: draws, stage drops and bonus items")
        ->capture_default_str();
    std::int64_t predictActions = 0;
    cli.add_option("--predict-actions", predictActions,
                   "also print the stage the median player stands at after this many taps and drags")
        ->check(CLI::NonNegativeNumber);
    CLI11_PARSE(cli, argc, argv);
    player.sessionSeconds = sessionMinutes * 60;
    const bool compare = !b.tables.empty() || !b.economy.empty();
    if (compare) {
        if (b.tables.empty()) b.tables = a.tables;
        if (b.economy.empty()) b.economy = a.economy;
    }

    ScratchFolder scratch;
    if (scratch.Path().empty()) {
        std::cerr << "floorbreaker-balance: cannot create a temporary folder\n";
        return 1;
    }
    try {
        spdlog::set_level(spdlog::level::warn);
        std::filesystem::create_directories(scratch.Path() / "a");
        const auto results = PlayVariant(a, scratch.Path() / "a", runs, hours, seed, player, compare);
        std::string model = player.sessionsPerDay > 0 ? fmt::format(", {} sessions of {:g} min a day",
                                                                    player.sessionsPerDay, sessionMinutes)
                                                      : "";
        Balance::ReportOptions options;
        options.outDir = out;
        options.title = fmt::format("Floorbreaker balance: {} runs of {:g} h of play{}{}", runs, hours, model,
                                    player.watchAds ? ", with advertisements" : "");
        std::string error;
        if (!Balance::WriteReport(results, options, error)) {
            std::cerr << "floorbreaker-balance: " << error << "\n";
            return 1;
        }
        if (!error.empty()) std::cerr << "floorbreaker-balance: " << error << "\n";
        std::int64_t refused = Refused(results);
        if (compare) {
            std::filesystem::create_directories(scratch.Path() / "b");
            const auto other = PlayVariant(b, scratch.Path() / "b", runs, hours, seed, player, true);
            Balance::ReportOptions optionsB = options;
            optionsB.outDir = std::filesystem::path(out) / "b";
            optionsB.title += " (B)";
            if (!Balance::WriteReport(other, optionsB, error)) {
                std::cerr << "floorbreaker-balance: " << error << "\n";
                return 1;
            }
            const std::string table = Balance::CompareTable(results, other);
            std::cout << table;
            if (!Balance::WriteText(std::filesystem::path(out) / "compare.md",
                                    "# " + options.title + ": A against B\n\n" + table, error)) {
                std::cerr << "floorbreaker-balance: " << error << "\n";
                return 1;
            }
            refused += Refused(other);
        } else {
            std::cout << Balance::StageTable(results) << "\n" << Balance::Checks(results);
        }
        if (predictActions > 0)
            std::cout << fmt::format("predicted stage after {} actions: {}\n", predictActions,
                                     Balance::PredictedFrontier(results, predictActions));
        std::cout << "floorbreaker-balance: wrote " << (std::filesystem::path(out) / "balance.png").string()
                  << "\n";
        return refused == 0 ? 0 : 2;
    } catch (const std::exception& e) {
        std::cerr << "floorbreaker-balance: " << e.what() << "\n";
        return 1;
    }
}
