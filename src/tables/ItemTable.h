// The item table: everything the player can own or fight. An ItemTable::Data is either a shared table row or,
// copied from one and filled from the backend, one owned item.
#pragma once

#include "core/Observable.h"
#include "tables/Column.h"
#include "tables/EquipTable.h"
#include "tables/ItemKeys.h"
#include "tables/TableData.h"
#include "tables/TableDataList.h"

#include <array>
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

namespace Varnel {

enum class EItemType : int { Unit = 0, Item = 1, Goods = 2 };

inline constexpr std::array<EnumMember, 3> kEItemTypeMembers{{{"Unit", 0}, {"Item", 1}, {"Goods", 2}}};
inline constexpr EnumInfo kEItemTypeInfo{"EItemType", kEItemTypeMembers};
constexpr const EnumInfo& EnumInfoOf(EItemType) {
    return kEItemTypeInfo;
}

// A backend item object that lacks a member or holds one that is not a plain JSON integer.
class ItemDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ItemTableData : public TableData<int> {
public:
    using ObservableInt = Core::Observable<int>;

    // ---- Columns
    EItemType type = EItemType::Unit;
    std::string name;
    std::string subscript;
    std::string spritename; // picture and, for units, skeleton
    int tablekey = 0;       // Item: EquipTable key; Unit: UnitTable key
    int cost = 0;

    // ---- Owned-item fields (defaults in table rows)
    std::int64_t invenID = 0;
    int grade = 0; // the owned item's level (not the rarity grade of its equipment row)
    // Observables are identities: a Clone shares them, a copy from a row gets new ones.
    std::shared_ptr<ObservableInt> count;
    std::shared_ptr<ObservableInt> level;
    std::shared_ptr<ObservableInt> batched;
    // An Item's own copy of its EquipTable row (shared by Clones); empty for other types.
    std::shared_ptr<EquipTableData> equipTable;
    std::int64_t weaponInvenid = 0; // hero's record only
    std::int64_t armorInvenid = 0;  // hero's record only
    int getItemCount = 0;           // amount obtained in one battle
    bool isNew = false;

    // New observables at 0.
    ItemTableData();
    // A new owned record from a table row: new observables at 0, the columns copied, owned fields at
    // defaults.
    ItemTableData(const ItemTableData& row);
    ItemTableData& operator=(const ItemTableData&) = delete;

    // type, name, subscript, spritename, tablekey, cost, key
    static std::span<const Column<ItemTableData>> Columns();

    void Init() override { TableData::Init(); }

    // A shallow copy: every field the same, observables and equipment record shared.
    std::shared_ptr<ItemTableData> Clone() const;

    // Fills the owned-item fields from a backend item object, each member read by its serialised form, in
    // the order itemkey, invenkey, batched, level, count, grade; an Item then copies its equipment row from
    // `equipTable` (TableManager's when not given). Throws ItemDataError naming the first bad member; the
    // record is changed only when every member converts.
    void SetData(const nlohmann::json& data);
    void SetData(const nlohmann::json& data, const EquipTable::Map* equipTable);

    // Equipment stat: the row's atk (hp) plus the owned level. A record without equipment counts 0 for the
    // row.
    int GetWeaponATK() const;
    int GetArmorHP() const;

    // ---- Hero rules, free of the game state so the backend computes the same numbers.
    // (equip + level + 1) x 2 when buffed, x 1 otherwise; without equipment level + 1, never doubled.
    // Saturates at the 32-bit range instead of overflowing.
    static int HeroStat(std::optional<int> equipStat, int upgradeLevel, bool buffed);
    // The stat text of `record`: Unit "ATK : {heroAtk}\nHP : {heroHp}", Weapon "LEVEL : {grade}\nATK :
    // {atk}", Armor "LEVEL : {grade}\nHP : {hp}", Goods (and an Item without equipment) the empty text.
    static std::string MainStatText(const ItemTableData& record, int heroAtk, int heroHp);
    // The rules that also read the player record (IsEquip, GetPlayerATK, GetPlayerHP, GetMainStat) are
    // game-state functions: game/state/ItemTableGameRules.h.

protected:
    std::shared_ptr<TableData<int>> CloneRecord() const override { return Clone(); }

private:
    struct ShallowTag {};

public:
    // Clone's copy; only Clone can name the tag.
    ItemTableData(ShallowTag, const ItemTableData& other);
};

class ItemTable : public TableDataList<int, ItemTableData> {
public:
    using Data = ItemTableData;
};

} // namespace Varnel
