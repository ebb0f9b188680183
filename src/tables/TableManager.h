// The six balance tables, loaded once at start-up. TableSet is the plain holder (the backend keeps its own);
// TableManager is the game's process-wide one.
#pragma once

#include "core/Singleton.h"
#include "tables/EquipTable.h"
#include "tables/ItemTable.h"
#include "tables/ShopTable.h"
#include "tables/SkillTable.h"
#include "tables/StageTable.h"
#include "tables/UnitTable.h"

#include <filesystem>
#include <memory>
#include <string_view>

namespace Varnel {

// Resource paths of the six tables.
inline constexpr std::string_view kUnitTablePath = "CSV/UnitTable";
inline constexpr std::string_view kStageTablePath = "CSV/StageTable";
inline constexpr std::string_view kShopTablePath = "CSV/ShopTable";
inline constexpr std::string_view kEquipTablePath = "CSV/EquipTable";
inline constexpr std::string_view kSkillTablePath = "CSV/SkillTable";
inline constexpr std::string_view kItemTablePath = "CSV/ItemTable";

struct TableSet {
    // An empty pointer is an absent map: its resource was missing or empty, or loading stopped before it.
    std::shared_ptr<const Varnel::ItemTable::Map> ItemTable;
    std::shared_ptr<const Varnel::StageTable::Map> StageTable;
    std::shared_ptr<const Varnel::UnitTable::Map> UnitTable;
    std::shared_ptr<const Varnel::ShopTable::Map> ShopTable;
    std::shared_ptr<const Varnel::EquipTable::Map> EquipTable;
    std::shared_ptr<const Varnel::SkillTable::Map> SkillTable;

    // Loads the six tables from `root` in the order UnitTable, StageTable, ShopTable, EquipTable, SkillTable,
    // ItemTable, starting from all absent. A missing or empty resource leaves its map absent and loading goes
    // on; a read error (TableLoadError) stops at that table, keeps the maps of the earlier ones and reaches
    // the caller.
    void Load(const std::filesystem::path& root);
    void Clear();
};

class TableManager : public Core::Singleton<TableManager>, public TableSet {
public:
    // Loads from the resource root (TableResources::Root(), the shipped tables unless set).
    void Init();
    // Sets the resource root, then loads from it.
    void Init(const std::filesystem::path& root);

protected:
    TableManager() = default;
};

} // namespace Varnel
