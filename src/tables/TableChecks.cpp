// Cross-table checks for the designers' checker and for start-up validation.
#include "tables/TableChecks.h"

#include <string_view>

namespace Varnel {
namespace {

// Looks for broken links and gaps in a loaded TableSet and returns them as lines of text.
// CheckTableSet reports the absent maps first, then runs the item, stage and shop checks on the
// maps that are there. All of them append to one vector, so a single run gathers the problems
// instead of stopping at the first. The helpers dereference their main table unchecked and rely on
// CheckTableSet having tested it.
void ExpectItem(const TableSet& tables, int key, EItemType type, std::string_view what,
                std::vector<std::string>& problems) {
    const auto row = tables.ItemTable->Get(key);
    if (!row) {
        // A missing row and a wrong type exclude each other, so one call adds at most one line.
        problems.push_back("ItemTable: key " + std::to_string(key) + " (" + std::string(what) +
                           ") is missing");
    } else if (row->type != type) {
        problems.push_back("ItemTable: key " + std::to_string(key) + " (" + std::string(what) +
                           ") must be of type " + std::string(EnumName(type)));
    }
}

void CheckItems(const TableSet& tables, std::vector<std::string>& problems) {
    ExpectItem(tables, kHeroItemKey, EItemType::Unit, "the hero", problems);
    ExpectItem(tables, kGoldItemKey, EItemType::Goods, "gold", problems);
    ExpectItem(tables, kDiamondItemKey, EItemType::Goods, "diamonds", problems);
    ExpectItem(tables, kTicketItemKey, EItemType::Goods, "infinity tickets", problems);
    // The map key is the item's own, while tablekey points into UnitTable or EquipTable depending
    // on the row's type. When the target table is absent the link is not checked: CheckTableSet
    // has already reported that table once, and without the guard every linked row would add a
    // line.
    for (const auto& [key, row] : *tables.ItemTable) {
        const std::string where = "ItemTable: key " + std::to_string(key);
        if (row->type == EItemType::Unit && tables.UnitTable && !tables.UnitTable->Contains(row->tablekey)) {
            problems.push_back(where + " is a unit whose tablekey " + std::to_string(row->tablekey) +
                               " has no UnitTable row");
        }
        if (row->type == EItemType::Item && tables.EquipTable &&
            !tables.EquipTable->Contains(row->tablekey)) {
            problems.push_back(where + " is equipment whose tablekey " + std::to_string(row->tablekey) +
                               " has no EquipTable row");
        }
    }
}

void CheckStages(const TableSet& tables, std::vector<std::string>& problems) {
    // Each stage gets its own pass over the whole table, so rows of different stages may be mixed
    // in the file. Only the order within one stage matters.
    for (int stage = 0; stage < kStageCount; ++stage) {
        // The battle walks the rows of a stage in file order as floors 1, 2, ...
        int expectedFloor = 1;
        for (const auto& [key, row] : *tables.StageTable) {
            if (row->stage != stage) continue;
            // For stage index 2 the keys must come as 21, 22, 23 and so on. If the file has 21,
            // 23, 22, the second row is reported (23, expected 22) and so is the third (22,
            // expected 23).
            if (key != StageTable::FloorKey(stage, expectedFloor)) {
                problems.push_back("StageTable: stage " + std::to_string(stage) + " row " +
                                   std::to_string(expectedFloor) + " in file order has key " +
                                   std::to_string(key) + ", expected " +
                                   std::to_string(StageTable::FloorKey(stage, expectedFloor)));
            }
            // The monster link can only be followed with an item table; the key order and the row
            // count are checked without one.
            if (tables.ItemTable) {
                const auto monster = tables.ItemTable->Get(row->monster);
                if (!monster || monster->type != EItemType::Unit) {
                    problems.push_back("StageTable: key " + std::to_string(key) + " names monster " +
                                       std::to_string(row->monster) + ", which is no Unit row of ItemTable");
                }
            }
            // Counts on after a mismatch too, so one wrong key does not shift what is expected of
            // the rows behind it.
            ++expectedFloor;
        }
        // The counter starts at 1 and so ends one above the number of rows: ten rows leave 11, and
        // 11 - 1 matches. A stage without rows gives 0 and is reported.
        if (expectedFloor - 1 != kFloorsPerStage) {
            problems.push_back("StageTable: stage " + std::to_string(stage) + " has " +
                               std::to_string(expectedFloor - 1) + " rows, expected " +
                               std::to_string(kFloorsPerStage));
        }
    }
}

} // namespace

std::vector<std::string> CheckTableSet(const TableSet& tables) {
    std::vector<std::string> problems;
    // The six maps have different types; as const void pointers they fit one array, which is
    // enough for a null test.
    const std::pair<const void*, std::string_view> maps[] = {
        {tables.UnitTable.get(), "UnitTable"},   {tables.StageTable.get(), "StageTable"},
        {tables.ShopTable.get(), "ShopTable"},   {tables.EquipTable.get(), "EquipTable"},
        {tables.SkillTable.get(), "SkillTable"}, {tables.ItemTable.get(), "ItemTable"},
    };
    for (const auto& [map, name] : maps) {
        if (!map) problems.push_back(std::string(name) + ": missing (no file, or an empty one)");
    }
    if (tables.ItemTable) CheckItems(tables, problems);
    if (tables.StageTable) CheckStages(tables, problems);
    if (tables.ShopTable) {
        for (const auto& [key, row] : *tables.ShopTable) {
            // A price of zero or less counts as none. Offers with another pay type are not looked
            // at.
            if (row->paytype == EPayType::Diamond && row->consume <= 0) {
                problems.push_back("ShopTable: key " + std::to_string(key) +
                                   " is a Diamond offer without a price");
            }
        }
    }
    return problems;
}

} // namespace Varnel
