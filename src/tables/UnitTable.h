// The unit table: how each battling unit fights, keyed by its item row's tablekey.
#pragma once

#include "tables/Column.h"
#include "tables/TableData.h"
#include "tables/TableDataList.h"

#include <array>
#include <memory>
#include <span>

namespace Varnel {

class UnitTableData : public TableData<int> {
public:
    int iskiting = 0; // non-zero: strikes from where it stands

    // iskiting, key
    static std::span<const Column<UnitTableData>> Columns();

    void Init() override { TableData::Init(); }
    std::shared_ptr<UnitTableData> Clone() const { return std::make_shared<UnitTableData>(*this); }

protected:
    std::shared_ptr<TableData<int>> CloneRecord() const override { return Clone(); }
};

class UnitTable : public TableDataList<int, UnitTableData> {
public:
    using Data = UnitTableData;
    enum class ETypeMode : int { Easy = 0, Normal = 1, Hard = 2 };
};

inline constexpr std::array<EnumMember, 3> kUnitTypeModeMembers{{{"Easy", 0}, {"Normal", 1}, {"Hard", 2}}};
inline constexpr EnumInfo kUnitTypeModeInfo{"ETypeMode", kUnitTypeModeMembers};
constexpr const EnumInfo& EnumInfoOf(UnitTable::ETypeMode) {
    return kUnitTypeModeInfo;
}

} // namespace Varnel
