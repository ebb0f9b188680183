// Columns of the shop table.
#include "tables/ShopTable.h"

#include <array>

namespace Varnel {

// Pairs the header names of the shop table with ShopTableData fields, which MTCsvParse uses to
// find and fill each cell.
std::span<const Column<ShopTableData>> ShopTableData::Columns() {
    using R = ShopTableData;
    // Static, since the returned span only points here.
    static constexpr std::array<Column<R>, 7> kColumns{
        EnumColumn<R, &R::type>("type", kEShopTypeInfo),
        EnumColumn<R, &R::paytype>("paytype", kEPayTypeInfo),
        TextColumn<R, &R::name>("name"),
        TextColumn<R, &R::spritename>("spritename"),
        IntColumn<R, &R::rewardcount>("rewardcount"),
        IntColumn<R, &R::consume>("consume"),
        KeyColumn<R>(),
    };
    return kColumns;
}

} // namespace Varnel
