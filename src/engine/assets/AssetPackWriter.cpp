/*
 * Gathers entries in memory and lays them out as one pack. Add keeps names within bounds and
 * entries unique; Build first fixes the blobs' offsets, then writes header, index and blobs in the
 * order the entries were added. WriteFile builds the whole pack before it touches the disk.
 */
#include "engine/assets/AssetPackWriter.h"

#include "core/AtomicFile.h"
#include "engine/assets/ByteIO.h"

namespace Engine {

bool AssetPackWriter::Add(EAssetType type, std::string name, std::vector<std::uint8_t> bytes,
                          std::string& error) {
    if (name.empty() || name.size() > PackFormat::kMaxNameLength) {
        error = "asset name \"" + name + "\" must be 1 to 255 bytes";
        return false;
    }
    // Type and name together are the key, so a Sprite and an Atlas may share a name.
    for (const Entry& entry : _entries) {
        if (entry.type == type && entry.name == name) {
            error =
                "a " + std::string(AssetTypeName(type)) + " named \"" + name + "\" is already in the pack";
            return false;
        }
    }
    _entries.push_back({type, std::move(name), std::move(bytes)});
    return true;
}

std::vector<std::uint8_t> AssetPackWriter::Build() const {
    using namespace PackFormat;
    std::size_t indexSize = 0;
    for (const Entry& entry : _entries)
        indexSize += kEntryFixedSize + entry.name.size();
    auto align = [](std::size_t at) { return (at + kBlobAlignment - 1) / kBlobAlignment * kBlobAlignment; };

    // The index holds the offsets, so they are worked out before anything is written. With names
    // "a" and "bc" holding 5 and 3 bytes, the index takes 25 + 26 = 51, and the blobs start at
    // align(75) = 80 and align(85) = 96.
    std::vector<std::size_t> offsets;
    std::size_t at = align(kHeaderSize + indexSize);
    for (const Entry& entry : _entries) {
        offsets.push_back(at);
        at = align(at + entry.bytes.size());
    }
    // No padding follows the last blob: the pack in that example ends at 96 + 3 = 99.
    const std::size_t fileSize =
        _entries.empty() ? kHeaderSize + indexSize : offsets.back() + _entries.back().bytes.size();

    std::vector<std::uint8_t> out(kMagic, kMagic + 4);
    out.reserve(fileSize);
    Bytes::Writer writer(out);
    writer.U32(kVersion);
    writer.U32(static_cast<std::uint32_t>(_entries.size()));
    writer.U32(static_cast<std::uint32_t>(indexSize));
    writer.U64(fileSize);
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        const Entry& entry = _entries[i];
        writer.U8(static_cast<std::uint8_t>(entry.type));
        writer.U8(0);
        writer.U16(static_cast<std::uint16_t>(entry.name.size()));
        writer.U32(0);
        writer.U64(offsets[i]);
        writer.U64(entry.bytes.size());
        writer.Text(entry.name);
    }
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        // Fills the alignment gap with zeros. Offsets ascend in entry order, so this never cuts
        // off bytes already written.
        out.resize(offsets[i], 0);
        writer.Raw(_entries[i].bytes.data(), _entries[i].bytes.size());
    }
    return out;
}

bool AssetPackWriter::WriteFile(const std::filesystem::path& file, std::string& error) const {
    const std::vector<std::uint8_t> bytes = Build();
    return Core::WriteFileAtomically(
        file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

} // namespace Engine
