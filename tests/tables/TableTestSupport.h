// Small helpers for the table tests: a throwaway folder of table files and a tiny record type.
#pragma once

#include "support/TempFolder.h"
#include "tables/Column.h"
#include "tables/ItemTable.h"
#include "tables/TableData.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

namespace Varnel::Testing {

using TestSupport::TempFolder;

inline std::filesystem::path ShippedTablesRoot() {
    return std::filesystem::path(FB_ASSET_DIR) / "tables";
}

// Copies the shipped tables into `folder`, so a test can spoil one of them.
inline void CopyShippedTables(const TempFolder& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(ShippedTablesRoot())) {
        if (entry.path().extension() == ".csv")
            std::filesystem::copy_file(entry.path(), folder.Path() / entry.path().filename());
    }
}

// Columns type (EItemType), name (text), then key.
struct SampleRecord : TableData<int> {
    EItemType type = EItemType::Unit;
    std::string name;
    int initCalls = 0;

    static std::span<const Column<SampleRecord>> Columns() {
        static constexpr std::array<Column<SampleRecord>, 3> kColumns{
            EnumColumn<SampleRecord, &SampleRecord::type>("type", kEItemTypeInfo),
            TextColumn<SampleRecord, &SampleRecord::name>("name"),
            KeyColumn<SampleRecord>(),
        };
        return kColumns;
    }
    void Init() override { ++initCalls; }
};

} // namespace Varnel::Testing
