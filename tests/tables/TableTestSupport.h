// Small helpers for the table tests: a throwaway folder of table files and a tiny record type.
#pragma once

#include "tables/Column.h"
#include "tables/ItemTable.h"
#include "tables/TableData.h"

#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <unistd.h>

namespace Varnel::Testing {

// A fresh folder under the system's temporary directory, removed with the object.
class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        _path = std::filesystem::temp_directory_path() /
                ("fb_tables_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(_path);
        std::filesystem::create_directories(_path);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return _path; }
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(_path / name, std::ios::binary) << text;
    }
    // Copies the shipped tables in, so a test can spoil one of them.
    void CopyShipped() const {
        for (const auto& entry : std::filesystem::directory_iterator(ShippedRoot())) {
            if (entry.path().extension() == ".csv")
                std::filesystem::copy_file(entry.path(), _path / entry.path().filename());
        }
    }
    static std::filesystem::path ShippedRoot() { return std::filesystem::path(FB_ASSET_DIR) / "tables"; }

private:
    std::filesystem::path _path;
};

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
