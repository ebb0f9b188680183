// Per-table loading: one bad table does not hide the state of the others.
#include "TableReport.h"

#include "tables/TableChecks.h"
#include "tables/TableManager.h"
#include "tables/TableResources.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace Varnel::Tools {
namespace {

// Loads six tables one after another, prints a line for each, then checks them as a set and turns
// the result into an exit code. LoadOne catches a table's load exception and records it in a
// shared Outcome, so the remaining tables still get their turn. Each loaded map goes into a slot
// of one TableSet, which the consistency check reads once all six attempts are over.
struct Outcome {
    bool failed = false;
};

template <typename Table>
void LoadOne(std::string_view name, std::string_view assetPath, const std::filesystem::path& root,
             std::shared_ptr<const typename Table::Map>& slot, std::FILE* out, Outcome& outcome) {
    const std::string label(name);
    const std::optional<std::filesystem::path> file = TableResources::FileFor(root, assetPath);
    std::error_code error;
    // The error_code overload returns false instead of throwing, so an unreadable path is reported
    // as missing. Without a resolved path, the table's name is printed in place of a file name.
    if (!file || !std::filesystem::is_regular_file(*file, error)) {
        std::fprintf(out, "%-11s missing: no file %s\n", label.c_str(),
                     file ? file->filename().string().c_str() : label.c_str());
        outcome.failed = true;
        return;
    }
    try {
        Table table;
        // When LoadCSV throws, this assignment never happens and the slot keeps its earlier value.
        slot = table.LoadCSV(assetPath, root);
    } catch (const std::exception& e) {
        std::fprintf(out, "%-11s error: %s\n", label.c_str(), e.what());
        outcome.failed = true;
        return;
    }
    // An empty table is reported without setting failed. Returning here also protects EntryAt(0)
    // below, which needs a first row.
    if (!slot || slot->Empty()) {
        std::fprintf(out, "%-11s empty\n", label.c_str());
        return;
    }
    int low = slot->EntryAt(0).first;
    int high = low;
    // The whole map is scanned, so the range does not depend on row order: keys 5, 2, 9 print as
    // 2..9.
    for (const auto& entry : *slot) {
        low = std::min(low, entry.first);
        high = std::max(high, entry.first);
    }
    std::fprintf(out, "%-11s %zu rows, keys %d..%d\n", label.c_str(), slot->Count(), low, high);
}

} // namespace

int ReportTables(const std::filesystem::path& root, bool strict, std::FILE* out, std::FILE* err) {
    std::error_code error;
    if (!std::filesystem::is_directory(root, error)) {
        std::fprintf(err, "floorbreaker-tables: %s is not a folder\n", root.string().c_str());
        return kExitTablesFailed;
    }
    std::fprintf(out, "tables in %s\n", root.string().c_str());
    TableSet tables;
    Outcome outcome;
    LoadOne<Varnel::UnitTable>("UnitTable", kUnitTablePath, root, tables.UnitTable, out, outcome);
    LoadOne<Varnel::StageTable>("StageTable", kStageTablePath, root, tables.StageTable, out, outcome);
    LoadOne<Varnel::ShopTable>("ShopTable", kShopTablePath, root, tables.ShopTable, out, outcome);
    LoadOne<Varnel::EquipTable>("EquipTable", kEquipTablePath, root, tables.EquipTable, out, outcome);
    LoadOne<Varnel::SkillTable>("SkillTable", kSkillTablePath, root, tables.SkillTable, out, outcome);
    LoadOne<Varnel::ItemTable>("ItemTable", kItemTablePath, root, tables.ItemTable, out, outcome);

    // Runs even after a failed load, so problems among the tables are listed before the failure
    // decides the exit code.
    const std::vector<std::string> problems = CheckTableSet(tables);
    for (const std::string& problem : problems)
        std::fprintf(out, "problem: %s\n", problem.c_str());
    if (outcome.failed) {
        // Flushing first puts the report ahead of the error line when both streams go to the same
        // terminal or file.
        std::fflush(out);
        std::fprintf(err, "error: a table could not be loaded\n");
        return kExitTablesFailed;
    }
    if (problems.empty()) std::fprintf(out, "all six tables loaded and consistent\n");
    // With two problems and every table loaded, the result is 1 under strict and 0 otherwise.
    return strict && !problems.empty() ? kExitTablesFailed : kExitTablesOk;
}

} // namespace Varnel::Tools
