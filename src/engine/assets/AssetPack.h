// A loaded asset pack: the index is checked when the pack is opened, each asset is decoded on first
// use and kept. Opening may run on a worker thread; using a pack is for the main thread.
#pragma once

#include "engine/assets/AssetPackFormat.h"
#include "engine/assets/AssetPayloads.h"
#include "engine/assets/Atlas.h"
#include "engine/assets/EffectDefinition.h"
#include "engine/assets/NodeTemplate.h"
#include "engine/skeleton/SkeletonData.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// A skeleton ready to pose: its data and the atlas its attachments show.
struct SkeletonAsset {
    std::string name;
    std::shared_ptr<const SkeletonData> data;
    std::shared_ptr<const Atlas> atlas;
};

// An asset, or why there is none ("items: no sprite named \"Sword9\"").
template <typename T> class AssetResult {
public:
    AssetResult(std::shared_ptr<const T> asset) : _asset(std::move(asset)) {}
    static AssetResult Failure(const std::string& error) {
        AssetResult result(nullptr);
        result._error = error;
        return result;
    }

    explicit operator bool() const { return static_cast<bool>(_asset); }
    const T* operator->() const { return _asset.get(); }
    const T& operator*() const { return *_asset; }
    const std::shared_ptr<const T>& Ptr() const { return _asset; }
    const std::string& Error() const { return _error; }

private:
    std::shared_ptr<const T> _asset;
    std::string _error;
};

struct AssetEntry {
    EAssetType type;
    std::string name;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

class AssetPack {
public:
    // Maps a pack file read-only and checks its index; the assets' bytes are read from the file only
    // when first used. Null with `error` set when the file is missing, truncated, not a pack, of another
    // version, or has an index that does not fit the file.
    static std::unique_ptr<AssetPack> Open(const std::filesystem::path& file, std::string& error);
    static std::unique_ptr<AssetPack> FromBytes(std::vector<std::uint8_t> bytes, std::string name,
                                                std::string& error);

    const std::string& Name() const { return _name; }
    const std::vector<AssetEntry>& Entries() const { return _entries; }
    const AssetEntry* Find(EAssetType type, std::string_view name) const;
    // The raw bytes of an entry (for tools and tests).
    std::span<const std::uint8_t> Bytes(const AssetEntry& entry) const;

    // A picture: a sprite or a background entry of that name.
    AssetResult<Sprite> GetSprite(std::string_view name) const;
    AssetResult<Atlas> GetAtlas(std::string_view name) const;
    // One region of an atlas of this pack, as a sprite.
    AssetResult<Sprite> GetAtlasSprite(std::string_view atlas, std::string_view sprite) const;
    AssetResult<SkeletonAsset> GetSkeleton(std::string_view name) const;
    AssetResult<EffectDefinition> GetEffect(std::string_view name) const;
    AssetResult<NodeTemplate> GetTemplate(std::string_view name) const;
    AssetResult<SoundClip> GetSound(std::string_view name) const;

    // Typed access by asset kind, for callers generic over it (the game's GetLoadAsset<T>).
    template <typename T> AssetResult<T> Get(std::string_view name) const;

private:
    AssetPack() = default;

    // Checks the header and the index of `bytes`; the pack keeps the span, its caller the memory.
    static std::unique_ptr<AssetPack> Parse(std::span<const std::uint8_t> bytes, std::string name,
                                            std::string& error);

    const AssetEntry* FindFor(std::initializer_list<EAssetType> types, std::string_view name) const;
    std::string Missing(std::string_view kind, std::string_view name) const;
    template <typename T, typename Decode>
    AssetResult<T> Load(std::initializer_list<EAssetType> types, std::string_view kind, std::string_view name,
                        Decode decode) const;

    std::string _name;
    // The pack's bytes: a read-only mapping of the file, or bytes the pack owns.
    std::span<const std::uint8_t> _data;
    std::shared_ptr<const void> _mapping;
    std::vector<std::uint8_t> _bytes;
    std::vector<AssetEntry> _entries;
    std::map<std::pair<std::uint8_t, std::string>, std::size_t> _index;

    // Decoded assets, kept after first use; keyed by entry index.
    mutable std::map<std::size_t, std::shared_ptr<const void>> _cache;
};

template <> inline AssetResult<Sprite> AssetPack::Get<Sprite>(std::string_view name) const {
    return GetSprite(name);
}
template <> inline AssetResult<Atlas> AssetPack::Get<Atlas>(std::string_view name) const {
    return GetAtlas(name);
}
template <> inline AssetResult<SkeletonAsset> AssetPack::Get<SkeletonAsset>(std::string_view name) const {
    return GetSkeleton(name);
}
template <>
inline AssetResult<EffectDefinition> AssetPack::Get<EffectDefinition>(std::string_view name) const {
    return GetEffect(name);
}
template <> inline AssetResult<NodeTemplate> AssetPack::Get<NodeTemplate>(std::string_view name) const {
    return GetTemplate(name);
}
template <> inline AssetResult<SoundClip> AssetPack::Get<SoundClip>(std::string_view name) const {
    return GetSound(name);
}

} // namespace Engine
