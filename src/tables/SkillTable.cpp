// Columns of the skill table.
#include "tables/SkillTable.h"

#include <array>

namespace Varnel {

// Pairs the header names of the skill table with the SkillTableData fields that MTCsvParse fills,
// held in a static array.
std::span<const Column<SkillTableData>> SkillTableData::Columns() {
    using R = SkillTableData;
    static constexpr std::array<Column<R>, 3> kColumns{
        EnumColumn<R, &R::type>("type", kESkillTypeInfo),
        TextColumn<R, &R::particlename>("particlename"),
        KeyColumn<R>(),
    };
    return kColumns;
}

} // namespace Varnel
