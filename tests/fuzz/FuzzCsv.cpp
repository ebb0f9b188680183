// The table reader on arbitrary text: the three ways of cutting cells, then each of the six tables'
// conversion of the cells into records (the first byte picks the table). Bad text is a TableLoadError.
#include "tables/CSVLoader.h"
#include "tables/EquipTable.h"
#include "tables/ItemTable.h"
#include "tables/MTCsvParse.h"
#include "tables/ShopTable.h"
#include "tables/SkillTable.h"
#include "tables/StageTable.h"
#include "tables/TableLoadError.h"
#include "tables/UnitTable.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

template <typename Data> void Convert(std::string_view text) {
    auto csv = Varnel::CSVLoader::CreateCsvText(text);
    if (!csv) return;
    Varnel::MTCsvParse<int, Data> parse(std::move(csv), "fuzz.csv");
    try {
        (void)parse.ToDictionary(0);
    } catch (const Varnel::TableLoadError&) {
    }
    try {
        (void)parse.ToList();
    } catch (const Varnel::TableLoadError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    (void)Varnel::CSVLoader::CreateCsvTextTAB(text);
    const std::string separators[] = {",", ";;"};
    (void)Varnel::CSVLoader::CreateCsvText(text, separators, Varnel::ECsvSplitOptions::RemoveEmptyEntries);
    switch (data[0] % 6) {
    case 0:
        Convert<Varnel::UnitTableData>(text);
        break;
    case 1:
        Convert<Varnel::StageTableData>(text);
        break;
    case 2:
        Convert<Varnel::ShopTableData>(text);
        break;
    case 3:
        Convert<Varnel::EquipTableData>(text);
        break;
    case 4:
        Convert<Varnel::SkillTableData>(text);
        break;
    default:
        Convert<Varnel::ItemTableData>(text);
        break;
    }
    return 0;
}
