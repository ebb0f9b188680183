// The equipment table: attack, hit points and rarity grade of every weapon and armour row.
#pragma once

#include "tables/Column.h"
#include "tables/TableData.h"
#include "tables/TableDataList.h"

#include <array>
#include <memory>
#include <span>
#include <string_view>

namespace Varnel {

enum class EEquipType : int { Weapon = 0, Armor = 1 };

inline constexpr std::array<EnumMember, 2> kEEquipTypeMembers{{{"Weapon", 0}, {"Armor", 1}}};
inline constexpr EnumInfo kEEquipTypeInfo{"EEquipType", kEEquipTypeMembers};
constexpr const EnumInfo& EnumInfoOf(EEquipType) {
    return kEEquipTypeInfo;
}

class EquipTableData : public TableData<int> {
public:
    using EEquipType = Varnel::EEquipType;

    EEquipType type = EEquipType::Weapon;
    int atk = 0;   // attack of a weapon before its level
    int hp = 0;    // hit points of an armour before its level
    int grade = 0; // rarity grade 1..5

    EquipTableData() = default;
    EquipTableData(const EquipTableData& other) = default;
    EquipTableData& operator=(const EquipTableData& other) = default;

    // type, atk, hp, grade, key
    static std::span<const Column<EquipTableData>> Columns();

    // The letter of a rarity grade: 1 "D", 2 "C", 3 "B", 4 "A", 5 "S"; empty for any other value.
    static std::string_view GradeLetter(int grade);

    void Init() override { TableData::Init(); }
    std::shared_ptr<EquipTableData> Clone() const { return std::make_shared<EquipTableData>(*this); }

protected:
    std::shared_ptr<TableData<int>> CloneRecord() const override { return Clone(); }
};

class EquipTable : public TableDataList<int, EquipTableData> {
public:
    using Data = EquipTableData;
    using EEquipType = Varnel::EEquipType;
};

} // namespace Varnel
