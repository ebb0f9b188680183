// The asset-pack container: one file holding an index and the assets' bytes, uncompressed, so a
// phone can read it straight out of the application package. All numbers are little-endian.
//
//   header   "FBPK", u32 version (1), u32 entry count, u32 index bytes, u64 file size
//   index    per entry: u8 type, u8 0, u16 name length, u32 0, u64 offset, u64 size, name (UTF-8)
//   blobs    each starting on a 16-byte boundary, at the offset its entry gives
//
// The file size in the header catches truncation before any entry is trusted.
#pragma once

#include <cstdint>
#include <string_view>

namespace Engine {

enum class EAssetType : std::uint8_t {
    Sprite = 1,     // an image payload
    Atlas = 2,      // regions + an image payload
    Skeleton = 3,   // skeleton JSON (docs/skeleton-format.md); its atlas is an Atlas entry of the pack
    Effect = 4,     // particle effect JSON
    Template = 5,   // node template JSON
    Background = 6, // an image payload, drawn behind the battle field
    Sound = 7,      // a PCM payload
};

std::string_view AssetTypeName(EAssetType type);
bool IsKnownAssetType(std::uint8_t value);

namespace PackFormat {
inline constexpr char kMagic[4] = {'F', 'B', 'P', 'K'};
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 24;
inline constexpr std::size_t kEntryFixedSize = 24;
inline constexpr std::size_t kBlobAlignment = 16;
inline constexpr std::size_t kMaxNameLength = 255;
} // namespace PackFormat

} // namespace Engine
