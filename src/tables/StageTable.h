// The stage table: one row per floor of each stage, read by the stage battle and the stage menu.
#pragma once

#include "tables/Column.h"
#include "tables/TableData.h"
#include "tables/TableDataList.h"

#include <array>
#include <memory>
#include <span>

namespace Varnel {

class StageTableData : public TableData<int> {
public:
    int stage = 0;   // stage index 0..4
    int floor = 0;   // 1..10
    int monster = 0; // ItemTable key of the floor's monster
    int atk = 0;     // before the battle mode's multiplier
    int hp = 0;      // before the battle mode's multiplier
    int rewardkey = 0;
    int rewardcount = 0;
    int rewardkey2 = 0;

    // stage, floor, monster, atk, hp, rewardkey, rewardcount, rewardkey2, key
    static std::span<const Column<StageTableData>> Columns();

    void Init() override { TableData::Init(); }
    std::shared_ptr<StageTableData> Clone() const { return std::make_shared<StageTableData>(*this); }

protected:
    std::shared_ptr<TableData<int>> CloneRecord() const override { return Clone(); }
};

class StageTable : public TableDataList<int, StageTableData> {
public:
    using Data = StageTableData;
    enum class ETypeMode : int { Easy = 0, Normal = 1, Hard = 2 };

    // A floor's key: 10 x stage index + floor (floors from 1).
    static constexpr int FloorKey(int stage, int floor) { return 10 * stage + floor; }
};

inline constexpr std::array<EnumMember, 3> kStageTypeModeMembers{{{"Easy", 0}, {"Normal", 1}, {"Hard", 2}}};
inline constexpr EnumInfo kStageTypeModeInfo{"ETypeMode", kStageTypeModeMembers};
constexpr const EnumInfo& EnumInfoOf(StageTable::ETypeMode) {
    return kStageTypeModeInfo;
}

} // namespace Varnel
