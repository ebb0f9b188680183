// Builds an asset-pack file (see AssetPackFormat.h). Used by tools/assetgen and by tests.
#pragma once

#include "engine/assets/AssetPackFormat.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Engine {

class AssetPackWriter {
public:
    // False, with `error` set, for an empty or over-long name or a second entry of the same type and name.
    bool Add(EAssetType type, std::string name, std::vector<std::uint8_t> bytes, std::string& error);

    std::vector<std::uint8_t> Build() const;
    // Writes next to `file` and renames over it, so a reader never sees half a pack.
    bool WriteFile(const std::filesystem::path& file, std::string& error) const;

    std::size_t Count() const { return _entries.size(); }

private:
    struct Entry {
        EAssetType type;
        std::string name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Entry> _entries;
};

} // namespace Engine
