// Item records: columns, owned-item copies, reading a backend item object, and the stat rules.
#include "tables/ItemTable.h"

#include "tables/TableManager.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>

namespace Varnel {
namespace {

// Turns a backend item object into an owned record and works out the stats shown for it. SetData
// reads the members into locals through ReadSerialised and writes the record only afterwards, so a
// throw halfway leaves the old state. The stat methods add in 64 bits and pass the result through
// Saturate, which clamps it to the int range.
int Saturate(std::int64_t value) {
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A member read by its serialised form: only a plain JSON integer converts, a quoted number does not.
template <typename T> T ReadSerialised(const nlohmann::json& data, const char* member) {
    const auto found = data.find(member);
    if (found == data.end())
        throw ItemDataError(std::string("item data: member \"") + member + "\" is missing");
    // dump() keeps the quotes of a string and the point of a float, so a quoted 5 fails at its
    // first character and 5.0 stops at the point, leaving ptr short of end.
    const std::string text = found->dump();
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    // A number too large for T sets error: 3000000000 fails as int but converts as std::int64_t.
    if (error != std::errc() || ptr != end) {
        throw ItemDataError(std::string("item data: member \"") + member + "\" is not a " +
                            (sizeof(T) == 8 ? "64" : "32") + "-bit integer: " + text);
    }
    return value;
}

} // namespace

ItemTableData::ItemTableData()
    : count(std::make_shared<ObservableInt>(0)), level(std::make_shared<ObservableInt>(0)),
      batched(std::make_shared<ObservableInt>(0)) {}

// The usual copy syntax lands here, so copying an owned record this way drops its invenID, grade
// and equipment; Clone keeps them.
ItemTableData::ItemTableData(const ItemTableData& row)
    : TableData(row), type(row.type), name(row.name), subscript(row.subscript), spritename(row.spritename),
      tablekey(row.tablekey), cost(row.cost), count(std::make_shared<ObservableInt>(0)),
      level(std::make_shared<ObservableInt>(0)), batched(std::make_shared<ObservableInt>(0)) {}

// A field added to the class must be added to this list too, or a Clone gets its default instead
// of the value.
ItemTableData::ItemTableData(ShallowTag, const ItemTableData& other)
    : TableData(other), type(other.type), name(other.name), subscript(other.subscript),
      spritename(other.spritename), tablekey(other.tablekey), cost(other.cost), invenID(other.invenID),
      grade(other.grade), count(other.count), level(other.level), batched(other.batched),
      equipTable(other.equipTable), weaponInvenid(other.weaponInvenid), armorInvenid(other.armorInvenid),
      getItemCount(other.getItemCount), isNew(other.isNew) {}

std::shared_ptr<ItemTableData> ItemTableData::Clone() const {
    // Without the tag, make_shared would pick the row copy and lose the owned fields.
    return std::make_shared<ItemTableData>(ShallowTag{}, *this);
}

std::span<const Column<ItemTableData>> ItemTableData::Columns() {
    using R = ItemTableData;
    // Static because the returned span only points at this array.
    static constexpr std::array<Column<R>, 7> kColumns{
        EnumColumn<R, &R::type>("type", kEItemTypeInfo),
        TextColumn<R, &R::name>("name"),
        TextColumn<R, &R::subscript>("subscript"),
        TextColumn<R, &R::spritename>("spritename"),
        IntColumn<R, &R::tablekey>("tablekey"),
        IntColumn<R, &R::cost>("cost"),
        KeyColumn<R>(),
    };
    return kColumns;
}

void ItemTableData::SetData(const nlohmann::json& data) {
    SetData(data, TableManager::Instance().EquipTable.get());
}

void ItemTableData::SetData(const nlohmann::json& data, const EquipTable::Map* equipRows) {
    if (!data.is_object()) throw ItemDataError("item data: not a JSON object: " + data.dump());
    // The value is dropped, but a missing or malformed itemkey still rejects the object.
    ReadSerialised<int>(data, "itemkey"); // the key comes from the copied row
    const auto newInvenID = ReadSerialised<std::int64_t>(data, "invenkey");
    const int newBatched = ReadSerialised<int>(data, "batched");
    const int newLevel = ReadSerialised<int>(data, "level");
    const int newCount = ReadSerialised<int>(data, "count");
    const int newGrade = ReadSerialised<int>(data, "grade");
    // Starts from the present pointer, so a Unit or Goods record keeps what it had.
    std::shared_ptr<EquipTableData> newEquip = equipTable;
    if (type == EItemType::Item) {
        if (!equipRows) throw ItemDataError("item data: the equipment table is not loaded");
        const auto row = equipRows->Get(tablekey);
        if (!row) {
            throw ItemDataError("item data: item " + std::to_string(key) + " names equipment row " +
                                std::to_string(tablekey) + ", which the equipment table does not hold");
        }
        // A copy keeps this record's equipment apart from the shared table row. It is made before
        // the first write because the allocation can throw.
        newEquip = std::make_shared<EquipTableData>(*row);
    }
    // Every member converted: only now does the record change.
    invenID = newInvenID;
    // The observables stay and only their values change, so Clones that share them follow, while a
    // Clone's own invenID, grade and equipTable stay as they were.
    batched->SetValue(newBatched);
    level->SetValue(newLevel);
    count->SetValue(newCount);
    grade = newGrade;
    equipTable = std::move(newEquip);
}

int ItemTableData::GetWeaponATK() const {
    // The cast makes the addition 64-bit: atk 2147483647 with grade 1 gives 2147483648, which
    // Saturate brings back to 2147483647.
    return Saturate(static_cast<std::int64_t>(equipTable ? equipTable->atk : 0) + grade);
}

int ItemTableData::GetArmorHP() const {
    return Saturate(static_cast<std::int64_t>(equipTable ? equipTable->hp : 0) + grade);
}

int ItemTableData::HeroStat(std::optional<int> equipStat, int upgradeLevel, bool buffed) {
    // No equipment differs from a stat of 0: at level 4 with a buff, no equipment gives 5, while a
    // stat of 0 gives (0 + 4 + 1) x 2 = 10.
    if (!equipStat) return Saturate(static_cast<std::int64_t>(upgradeLevel) + 1);
    const std::int64_t base = static_cast<std::int64_t>(*equipStat) + upgradeLevel + 1;
    // Clamped once, after doubling; the 64-bit base has ample room for it.
    return Saturate(base * (buffed ? 2 : 1));
}

std::string ItemTableData::MainStatText(const ItemTableData& record, int heroAtk, int heroHp) {
    switch (record.type) {
    case EItemType::Unit:
        return "ATK : " + std::to_string(heroAtk) + "\nHP : " + std::to_string(heroHp);
    case EItemType::Item:
        if (!record.equipTable) return {};
        if (record.equipTable->type == EEquipType::Weapon) {
            // The LEVEL shown is the owned grade, not the `level` observable.
            return "LEVEL : " + std::to_string(record.grade) +
                   "\nATK : " + std::to_string(record.GetWeaponATK());
        }
        if (record.equipTable->type == EEquipType::Armor) {
            return "LEVEL : " + std::to_string(record.grade) +
                   "\nHP : " + std::to_string(record.GetArmorHP());
        }
        return {};
    case EItemType::Goods:
        break;
    }
    return {};
}

} // namespace Varnel
