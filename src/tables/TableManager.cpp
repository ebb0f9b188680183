// Loading the six tables in their fixed order.
#include "tables/TableManager.h"

namespace Varnel {
namespace {

template <typename Table>
std::shared_ptr<const typename Table::Map> LoadTable(std::string_view assetPath,
                                                     const std::filesystem::path& root) {
    Table table; // a fresh table object per load; only its map is kept
    return table.LoadCSV(assetPath, root);
}

} // namespace

void TableSet::Clear() {
    *this = TableSet{};
}

void TableSet::Load(const std::filesystem::path& root) {
    Clear();
    UnitTable = LoadTable<Varnel::UnitTable>(kUnitTablePath, root);
    StageTable = LoadTable<Varnel::StageTable>(kStageTablePath, root);
    ShopTable = LoadTable<Varnel::ShopTable>(kShopTablePath, root);
    EquipTable = LoadTable<Varnel::EquipTable>(kEquipTablePath, root);
    SkillTable = LoadTable<Varnel::SkillTable>(kSkillTablePath, root);
    ItemTable = LoadTable<Varnel::ItemTable>(kItemTablePath, root);
}

void TableManager::Init() {
    Load(TableResources::Root());
}

void TableManager::Init(const std::filesystem::path& root) {
    TableResources::SetRoot(root);
    Load(root);
}

} // namespace Varnel
