// Columns of the equipment table.
#include "tables/EquipTable.h"

#include <array>

namespace Varnel {

// Binds the header names of the equipment table to EquipTableData fields, so that MTCsvParse can
// fill a record cell by cell.
std::span<const Column<EquipTableData>> EquipTableData::Columns() {
    using R = EquipTableData;
    static constexpr std::array<Column<R>, 5> kColumns{
        EnumColumn<R, &R::type>("type", kEEquipTypeInfo),
        IntColumn<R, &R::atk>("atk"),
        IntColumn<R, &R::hp>("hp"),
        IntColumn<R, &R::grade>("grade"),
        KeyColumn<R>(),
    };
    return kColumns;
}

std::string_view EquipTableData::GradeLetter(int grade) {
    static constexpr std::array<std::string_view, 5> kLetters{"D", "C", "B", "A", "S"};
    if (grade < 1 || grade > static_cast<int>(kLetters.size())) return {};
    // Grades count from 1 and the array from 0, so grade 5 reads index 4, "S".
    return kLetters[grade - 1];
}

} // namespace Varnel
