// Building the battles' view of the tables, with an error for every row a client battle would miss.
#include "sim/BattleTables.h"

#include "sim/SimError.h"
#include "tables/TableManager.h"

#include <string>
#include <utility>

namespace GameServer::Sim {
namespace {

constexpr int kHeroItemKey = Varnel::kHeroItemKey;
constexpr int kFirstDraw = 1;
constexpr int kLastDraw = 20;

template <typename MapPtr> const auto& Require(const MapPtr& map, const char* name) {
    if (!map) throw SimError(std::string("battle tables: the ") + name + " is not loaded");
    return *map;
}

UnitSpec UnitOf(const Varnel::ItemTable::Data& item, const Varnel::UnitTable::Map& units,
                const std::string& what) {
    const auto unit = units.Get(item.tablekey);
    if (!unit) {
        throw SimError("battle tables: " + what + " (item " + std::to_string(item.key) + ") names unit row " +
                       std::to_string(item.tablekey) + ", which the unit table does not hold");
    }
    return UnitSpec{item.key, unit->iskiting == 0};
}

void CheckRowStat(int value, const char* column, int stageIndex, int floor) {
    if (value < 0 || value > BattleTables::kMaxRowStat) {
        throw SimError("battle tables: stage " + std::to_string(stageIndex) + " floor " +
                       std::to_string(floor) + " has " + column + " " + std::to_string(value) +
                       ", outside 0.." + std::to_string(BattleTables::kMaxRowStat));
    }
}

} // namespace

BattleTables::BattleTables(std::array<Stage, kStageCount> stages, UnitSpec hero,
                           std::vector<UnitSpec> infinityMonsters)
    : _stages(stages), _hero(hero), _infinityMonsters(std::move(infinityMonsters)) {
    for (int s = 0; s < kStageCount; ++s) {
        for (int f = 0; f < kFloorCount; ++f) {
            CheckRowStat(_stages[s][f].atk, "atk", s, f + 1);
            CheckRowStat(_stages[s][f].hp, "hp", s, f + 1);
        }
    }
    if (_infinityMonsters.empty()) throw SimError("battle tables: the infinity tower has no monster to draw");
}

BattleTables BattleTables::FromTables(const Varnel::TableSet& tables) {
    const auto& items = Require(tables.ItemTable, "item table");
    const auto& units = Require(tables.UnitTable, "unit table");
    const auto& stageRows = Require(tables.StageTable, "stage table");

    const auto heroItem = items.Get(kHeroItemKey);
    if (!heroItem) throw SimError("battle tables: the item table has no hero row (key 11)");
    const UnitSpec hero = UnitOf(*heroItem, units, "the hero");

    std::array<Stage, kStageCount> stages{};
    for (int s = 0; s < kStageCount; ++s) {
        // The monster list: every row of this stage in table order, entry n - 1 fighting on floor n.
        std::vector<UnitSpec> monsters;
        for (const auto& [rowKey, row] : stageRows) {
            if (!row || row->stage != s || monsters.size() == kFloorCount) continue;
            const auto monster = items.Get(row->monster);
            if (!monster) {
                throw SimError("battle tables: stage row " + std::to_string(rowKey) + " names monster " +
                               std::to_string(row->monster) + ", which the item table does not hold");
            }
            monsters.push_back(UnitOf(*monster, units, "the monster of stage row " + std::to_string(rowKey)));
        }
        if (monsters.size() < kFloorCount) {
            throw SimError("battle tables: stage " + std::to_string(s) + " has " +
                           std::to_string(monsters.size()) + " rows, a stage needs " +
                           std::to_string(kFloorCount));
        }
        for (int f = 1; f <= kFloorCount; ++f) {
            const int key = Varnel::StageTable::FloorKey(s, f);
            const auto row = stageRows.Get(key);
            if (!row) throw SimError("battle tables: the stage table has no row " + std::to_string(key));
            stages[s][f - 1] = FloorSpec{row->atk, row->hp, monsters[f - 1]};
        }
    }

    std::vector<UnitSpec> draws;
    for (int r = kFirstDraw; r <= kLastDraw; ++r) {
        if (r == kHeroItemKey) continue;
        const Varnel::ItemTable::Data* found = nullptr;
        for (const auto& entry : items) {
            const auto& item = entry.second;
            if (item && item->type == Varnel::EItemType::Unit && item->tablekey == r) {
                found = item.get();
                break;
            }
        }
        if (!found) {
            throw SimError("battle tables: the infinity tower draws " + std::to_string(r) +
                           ", but no Unit row of the item table has that tablekey");
        }
        draws.push_back(UnitOf(*found, units, "infinity draw " + std::to_string(r)));
    }
    return BattleTables(stages, hero, std::move(draws));
}

const FloorSpec& BattleTables::Floor(int stageIndex, int floor) const {
    if (stageIndex < 0 || stageIndex >= kStageCount || floor < 1 || floor > kFloorCount) {
        throw SimError("battle tables: no floor " + std::to_string(floor) + " in stage " +
                       std::to_string(stageIndex));
    }
    return _stages[stageIndex][floor - 1];
}

} // namespace GameServer::Sim
