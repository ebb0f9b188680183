// floorbreaker-tables: loads the six balance tables from a folder exactly as the game does and says what it
// found for each, or the error that stopped it. For designers editing the CSV files.
#include "TableReport.h"
#include "tables/TableResources.h"

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace {

constexpr int kExitUsage = 2;

void PrintUsage() {
    std::printf("usage: floorbreaker-tables [--strict] [DIR]\n"
                "Loads UnitTable, StageTable, ShopTable, EquipTable, SkillTable and ItemTable from DIR\n"
                "(default: the shipped tables) and prints a line per table, then any consistency problem.\n"
                "Exits 1 when a table file is missing or fails to load, and with --strict also when a\n"
                "problem is found.\n");
}

} // namespace

int main(int argc, char** argv) {
    bool strict = false;
    std::filesystem::path root;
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
    if (!rootGiven) root = Varnel::TableResources::DefaultRoot();
    return Varnel::Tools::ReportTables(root, strict, stdout, stderr);
}
