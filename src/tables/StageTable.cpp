// Columns of the stage table.
#include "tables/StageTable.h"

#include <array>

namespace Varnel {

// Binds each column name of the stage table to the record member that holds it. The list is a
// static constexpr array, so the returned span stays valid after the call. The inherited key
// closes the list.
std::span<const Column<StageTableData>> StageTableData::Columns() {
    using R = StageTableData;
    static constexpr std::array<Column<R>, 9> kColumns{
        IntColumn<R, &R::stage>("stage"),
        IntColumn<R, &R::floor>("floor"),
        IntColumn<R, &R::monster>("monster"),
        IntColumn<R, &R::atk>("atk"),
        IntColumn<R, &R::hp>("hp"),
        IntColumn<R, &R::rewardkey>("rewardkey"),
        IntColumn<R, &R::rewardcount>("rewardcount"),
        IntColumn<R, &R::rewardkey2>("rewardkey2"),
        KeyColumn<R>(),
    };
    return kColumns;
}

} // namespace Varnel
