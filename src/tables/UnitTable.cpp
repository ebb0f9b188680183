// Columns of the unit table.
#include "tables/UnitTable.h"

#include <array>

namespace Varnel {

std::span<const Column<UnitTableData>> UnitTableData::Columns() {
    using R = UnitTableData;
    static constexpr std::array<Column<R>, 2> kColumns{
        IntColumn<R, &R::iskiting>("iskiting"),
        KeyColumn<R>(),
    };
    return kColumns;
}

} // namespace Varnel
