// The skill table: loaded with the others; the client reads no rule from it yet.
#pragma once

#include "tables/Column.h"
#include "tables/TableData.h"
#include "tables/TableDataList.h"

#include <array>
#include <memory>
#include <span>
#include <string>

namespace Varnel {

// Describes a skill row, the table that stores such rows, and the name-to-number data for its type
// enum. Columns() lists the fields a row is made of, and TableDataList supplies the loading and
// the lookup by key.
enum class ESkillType : int { Attack = 0, Health = 1 };

inline constexpr std::array<EnumMember, 2> kESkillTypeMembers{{{"Attack", 0}, {"Health", 1}}};
inline constexpr EnumInfo kESkillTypeInfo{"ESkillType", kESkillTypeMembers};
// Overload resolution picks this by the enum's type alone, so the argument's value plays no part.
constexpr const EnumInfo& EnumInfoOf(ESkillType) {
    return kESkillTypeInfo;
}

class SkillTableData : public TableData<int> {
public:
    using ESkillType = Varnel::ESkillType;

    ESkillType type = ESkillType::Attack;
    std::string particlename;

    // type, particlename, key
    static std::span<const Column<SkillTableData>> Columns();

    void Init() override { TableData::Init(); }
    std::shared_ptr<SkillTableData> Clone() const { return std::make_shared<SkillTableData>(*this); }

protected:
    // Clone() called through a TableData<int> pointer ends up here, so the copy is a whole
    // SkillTableData and not one cut down to its key.
    std::shared_ptr<TableData<int>> CloneRecord() const override { return Clone(); }
};

class SkillTable : public TableDataList<int, SkillTableData> {
public:
    using Data = SkillTableData;
    using ESkillType = Varnel::ESkillType;
};

} // namespace Varnel
