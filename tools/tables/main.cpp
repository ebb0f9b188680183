// floorbreaker-tables: loads the six balance tables from a folder exactly as the game does and says what it
// found, or the error that stopped the load. For designers editing the CSV files.
#include "tables/TableChecks.h"
#include "tables/TableLoadError.h"
#include "tables/TableManager.h"
#include "tables/TableResources.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr int kExitLoadError = 1;
constexpr int kExitUsage = 2;

template <typename Map> void PrintSummary(std::string_view name, const std::shared_ptr<const Map>& map) {
    if (!map) {
        std::printf("%-11s missing\n", std::string(name).c_str());
        return;
    }
    if (map->Empty()) {
        std::printf("%-11s 0 rows\n", std::string(name).c_str());
        return;
    }
    int low = map->EntryAt(0).first;
    int high = low;
    for (const auto& entry : *map) {
        low = std::min(low, entry.first);
        high = std::max(high, entry.first);
    }
    std::printf("%-11s %zu rows, keys %d..%d\n", std::string(name).c_str(), map->Count(), low, high);
}

void PrintUsage() {
    std::printf("usage: floorbreaker-tables [--strict] [DIR]\n"
                "Loads UnitTable, StageTable, ShopTable, EquipTable, SkillTable and ItemTable from DIR\n"
                "(default: the shipped tables) and prints a line per table, then any consistency problem.\n"
                "Exits 1 when a table fails to load, and with --strict also when a problem is found.\n");
}

} // namespace

int main(int argc, char** argv) {
    bool strict = false;
    std::filesystem::path root = Varnel::TableResources::DefaultRoot();
    bool rootGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            PrintUsage();
            return 0;
        }
        if (arg == "--strict") {
            strict = true;
        } else if (!arg.empty() && arg.front() != '-' && !rootGiven) {
            root = arg;
            rootGiven = true;
        } else {
            std::fprintf(stderr, "floorbreaker-tables: unexpected argument '%s'\n", argv[i]);
            PrintUsage();
            return kExitUsage;
        }
    }
    if (!std::filesystem::is_directory(root)) {
        std::fprintf(stderr, "floorbreaker-tables: %s is not a folder\n", root.string().c_str());
        return kExitUsage;
    }

    std::printf("tables in %s\n", root.string().c_str());
    Varnel::TableSet tables;
    try {
        tables.Load(root);
    } catch (const std::exception& error) {
        // The tables loaded before the failing one are kept, as in the game; show them for orientation.
        PrintSummary("UnitTable", tables.UnitTable);
        PrintSummary("StageTable", tables.StageTable);
        PrintSummary("ShopTable", tables.ShopTable);
        PrintSummary("EquipTable", tables.EquipTable);
        PrintSummary("SkillTable", tables.SkillTable);
        std::fflush(stdout);
        std::fprintf(stderr, "error: %s\n", error.what());
        return kExitLoadError;
    }
    PrintSummary("UnitTable", tables.UnitTable);
    PrintSummary("StageTable", tables.StageTable);
    PrintSummary("ShopTable", tables.ShopTable);
    PrintSummary("EquipTable", tables.EquipTable);
    PrintSummary("SkillTable", tables.SkillTable);
    PrintSummary("ItemTable", tables.ItemTable);

    const auto problems = Varnel::CheckTableSet(tables);
    for (const auto& problem : problems)
        std::printf("problem: %s\n", problem.c_str());
    if (problems.empty()) std::printf("all six tables loaded and consistent\n");
    return strict && !problems.empty() ? kExitLoadError : 0;
}
