/*
 * Opens a pack of named, typed assets and decodes an entry when it is first asked for. Open maps
 * the file or reads it into memory, and Parse checks the header and the whole index before a pack
 * exists, so later lookups can rely on the offsets. The getters share Load, which finds the entry,
 * returns the cached object if there is one, and otherwise decodes and caches it. The pack's data
 * is a view into either the mapping or the byte vector, so one of them has to stay with the pack.
 * Opening reports failure through a null pointer and `error`, the getters through AssetResult.
 */
#include "engine/assets/AssetPack.h"

#include "engine/assets/ByteIO.h"

#include <fstream>
#include <set>
#include <span>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
// Compiles the mapping path in; on other platforms Open goes straight to reading the file.
#define FB_PACK_MMAP 1
#endif

namespace Engine {

std::string_view AssetTypeName(EAssetType type) {
    switch (type) {
    case EAssetType::Sprite:
        return "sprite";
    case EAssetType::Atlas:
        return "atlas";
    case EAssetType::Skeleton:
        return "skeleton";
    case EAssetType::Effect:
        return "effect";
    case EAssetType::Template:
        return "template";
    case EAssetType::Background:
        return "background";
    case EAssetType::Sound:
        return "sound";
    }
    // Reached by a value that matches no enumerator, which a cast from a raw byte can produce.
    return "unknown";
}

bool IsKnownAssetType(std::uint8_t value) {
    // Parse asks this before it casts the byte to EAssetType: 0 and 8 are refused, 1 and 7 pass. A
    // new asset type needs the range widened, or packs that hold it are refused.
    return value >= 1 && value <= 7;
}

namespace {

#ifdef FB_PACK_MMAP
// The whole file mapped read-only, or null when it cannot be (then the pack is read into memory). A
// mapping costs nothing up front: a 40 MB pack of backgrounds opens at once, and its pages are read when
// a background is first drawn. The pack writer replaces files by renaming, so a mapped file never
// shrinks under a running game.
std::shared_ptr<const void> MapFile(const std::filesystem::path& file, std::size_t& size) {
    // O_CLOEXEC keeps the descriptor from being inherited by a program started in the meantime.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    void* address = MAP_FAILED;
    // Only a regular file with content is mapped, since mmap refuses a length of zero. `size` has
    // a meaning for the caller only when a mapping is returned.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        size = static_cast<std::size_t>(info.st_size);
        address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    }
    ::close(fd);
    // The descriptor is closed by now; the mapping remains valid without it until munmap.
    if (address == MAP_FAILED) return nullptr;
    // The deleter keeps its own copy of the length, which munmap needs long after the caller's
    // variable has gone.
    return std::shared_ptr<const void>(
        address, [size](const void* mapped) { ::munmap(const_cast<void*>(mapped), size); });
}
#endif

} // namespace

std::unique_ptr<AssetPack> AssetPack::Open(const std::filesystem::path& file, std::string& error) {
#ifdef FB_PACK_MMAP
    std::size_t mappedSize = 0;
    // When mapping fails, control falls through to the stream below, which also produces the
    // message for a file that cannot be opened.
    if (auto mapping = MapFile(file, mappedSize)) {
        const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(mapping.get()),
                                                  mappedSize);
        auto pack = Parse(bytes, file.stem().string(), error);
        // A mapped file that fails to parse is reported at once; reading the same bytes again
        // would change nothing. The mapping is released on return.
        if (!pack) {
            error = file.string() + ": " + error;
            return nullptr;
        }
        // Moving the pointer leaves the mapped address as it is, so the view Parse stored stays
        // valid. From here the pack keeps the mapping alive.
        pack->_mapping = std::move(mapping);
        return pack;
    }
#endif
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot open the asset pack";
        return nullptr;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // tellg gives -1 on failure, which becomes an empty buffer here; the stream's failed state is
    // then caught after the read. An empty file reads without error and is refused by Parse.
    std::vector<std::uint8_t> bytes(size > 0 ? static_cast<std::size_t>(size) : 0u);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in) {
        error = file.string() + ": read error";
        return nullptr;
    }
    auto pack = FromBytes(std::move(bytes), file.stem().string(), error);
    if (!pack) error = file.string() + ": " + error;
    return pack;
}

std::unique_ptr<AssetPack> AssetPack::FromBytes(std::vector<std::uint8_t> bytes, std::string name,
                                                std::string& error) {
    // Parse only looks at the bytes; they still belong to this function, so a failed parse frees
    // them on return.
    auto pack = Parse(bytes, std::move(name), error);
    if (!pack) return nullptr;
    // Moving a vector keeps its buffer, so the span Parse kept stays valid.
    pack->_bytes = std::move(bytes);
    // Points the view at the pack's own buffer, which lives as long as the pack does.
    pack->_data = pack->_bytes;
    return pack;
}

std::unique_ptr<AssetPack> AssetPack::Parse(std::span<const std::uint8_t> bytes, std::string name,
                                            std::string& error) {
    using namespace PackFormat;
    if (bytes.size() < kHeaderSize) {
        // A short input that begins with the magic is a cut-off pack; any other is not a pack at
        // all. The length is tested first so that the comparison has four bytes to read.
        error = bytes.size() >= 4 && std::equal(kMagic, kMagic + 4, bytes.begin())
                    ? "truncated: the header is cut short"
                    : "not an asset pack (wrong magic)";
        return nullptr;
    }
    if (!std::equal(kMagic, kMagic + 4, bytes.begin())) {
        error = "not an asset pack (wrong magic)";
        return nullptr;
    }
    // The reader starts after the four magic bytes, and the fields must be read in the order they
    // are stored.
    Bytes::Reader header(bytes.subspan(4));
    const std::uint32_t version = header.U32();
    const std::uint32_t count = header.U32();
    const std::uint32_t indexSize = header.U32();
    const std::uint64_t fileSize = header.U64();
    // Checked before the other fields are used, since another version may give them a different
    // meaning.
    if (version != kVersion) {
        error = "unsupported pack version " + std::to_string(version) + " (this build reads " +
                std::to_string(kVersion) + ")";
        return nullptr;
    }
    // The sizes must match exactly, so a pack that lost its tail or has extra bytes appended is
    // refused before its index is read.
    if (fileSize != bytes.size()) {
        error = "truncated or padded: the header says " + std::to_string(fileSize) + " bytes, the file has " +
                std::to_string(bytes.size());
        return nullptr;
    }
    // The header check above keeps the subtraction from wrapping. Dividing instead of multiplying
    // by `count` avoids overflow, and it bounds the loop below by what the index can really hold.
    if (indexSize > bytes.size() - kHeaderSize || count > indexSize / kEntryFixedSize) {
        error =
            "corrupt index: " + std::to_string(count) + " entries in " + std::to_string(indexSize) + " bytes";
        return nullptr;
    }
    // Entry data may not begin before this point, which keeps offsets out of the header and the
    // index.
    const std::uint64_t dataStart = kHeaderSize + indexSize;

    auto pack = std::unique_ptr<AssetPack>(new AssetPack());
    pack->_name = std::move(name);
    Bytes::Reader index(bytes.subspan(kHeaderSize, indexSize));
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t type = index.U8();
        // This byte and the four bytes read below are not used, but they have to be consumed to
        // reach the fields behind them.
        index.U8();
        const std::uint16_t nameLength = index.U16();
        index.U32();
        const std::uint64_t offset = index.U64();
        const std::uint64_t size = index.U64();
        std::string entryName = index.Text(nameLength);
        const std::string at = "entry " + std::to_string(i);
        // One check after all reads covers the whole entry; its values are not used for the pack
        // until it passes.
        if (!index.Ok()) {
            error = "corrupt index: " + at + " runs past the index";
            return nullptr;
        }
        if (!IsKnownAssetType(type)) {
            error =
                "corrupt index: " + at + " (\"" + entryName + "\") has unknown type " + std::to_string(type);
            return nullptr;
        }
        if (entryName.empty()) {
            error = "corrupt index: " + at + " has no name";
            return nullptr;
        }
        // The order matters: once the offset is known to lie within the file, the subtraction
        // cannot wrap, whereas offset + size could overflow. In a file of 1000 bytes, offset 900
        // with size 101 fails because only 100 bytes remain.
        if (offset < dataStart || offset > bytes.size() || size > bytes.size() - offset) {
            error = "corrupt index: \"" + entryName + "\" points outside the file";
            return nullptr;
        }
        // The type is part of the key, so an atlas and a skeleton may share a name; two entries of
        // the same type may not.
        const auto key = std::make_pair(type, entryName);
        if (pack->_index.contains(key)) {
            error = "corrupt index: two " + std::string(AssetTypeName(static_cast<EAssetType>(type))) +
                    " entries named \"" + entryName + "\"";
            return nullptr;
        }
        // The present size is the position the next line gives the entry, so the index has to be
        // filled before the push.
        pack->_index.emplace(key, pack->_entries.size());
        pack->_entries.push_back({static_cast<EAssetType>(type), std::move(entryName), offset, size});
    }
    pack->_data = bytes;
    // Clears what an earlier failed attempt may have left in the caller's string.
    error.clear();
    return pack;
}

const AssetEntry* AssetPack::Find(EAssetType type, std::string_view name) const {
    // The result points into _entries; Load depends on that to work out the entry's position.
    const auto found = _index.find(std::make_pair(static_cast<std::uint8_t>(type), std::string(name)));
    return found == _index.end() ? nullptr : &_entries[found->second];
}

const AssetEntry* AssetPack::FindFor(std::initializer_list<EAssetType> types, std::string_view name) const {
    // The order of `types` is the priority: the first type that has the name wins.
    for (EAssetType type : types) {
        if (const AssetEntry* entry = Find(type, name)) return entry;
    }
    return nullptr;
}

std::span<const std::uint8_t> AssetPack::Bytes(const AssetEntry& entry) const {
    // Makes no check of its own, because Parse has verified the range. The entry must come from
    // this pack, and the returned view is good only while the pack lives.
    return _data.subspan(static_cast<std::size_t>(entry.offset), static_cast<std::size_t>(entry.size));
}

std::string AssetPack::Missing(std::string_view kind, std::string_view name) const {
    std::string message = _name + ": no " + std::string(kind) + " named \"" + std::string(name) + "\"";
    // Gathers the types that do have the name, to help with a request for the wrong kind: asking
    // pack "main" for sprite "hero" may give: main: no sprite named "hero" (there is a skeleton of
    // that name).
    std::set<std::string_view> others;
    for (const AssetEntry& entry : _entries) {
        if (entry.name == name) others.insert(AssetTypeName(entry.type));
    }
    if (!others.empty()) {
        message += " (there is ";
        bool first = true;
        for (std::string_view other : others) {
            message += (first ? "a " : " and a ") + std::string(other);
            first = false;
        }
        message += " of that name)";
    }
    return message;
}

namespace {

template <typename T>
std::shared_ptr<const T> Cached(std::map<std::size_t, std::shared_ptr<const void>>& cache, std::size_t key) {
    const auto found = cache.find(key);
    // The cast is not checked, so an entry must be requested with the same T every time. The
    // getters keep to this: each asset type is loaded by a single one of them.
    return found == cache.end() ? nullptr : std::static_pointer_cast<const T>(found->second);
}

std::string_view AsText(std::span<const std::uint8_t> bytes) {
    // The view borrows the pack's bytes and has no terminating zero, so a parser must go by its
    // length.
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace

template <typename T, typename Decode>
AssetResult<T> AssetPack::Load(std::initializer_list<EAssetType> types, std::string_view kind,
                               std::string_view name, Decode decode) const {
    const AssetEntry* entry = FindFor(types, name);
    if (!entry) return AssetResult<T>::Failure(Missing(kind, name));
    // The entry's position is the cache key, so a sprite and a background of the same name do not
    // share a slot.
    const std::size_t key = static_cast<std::size_t>(entry - _entries.data());
    if (auto cached = Cached<T>(_cache, key)) return cached;
    std::string error;
    std::shared_ptr<const T> decoded = decode(*entry, error);
    // A failure is not cached: the next request decodes again and reports the error again.
    if (!decoded) {
        return AssetResult<T>::Failure(_name + ": " + std::string(kind) + " \"" + std::string(name) +
                                       "\" is damaged: " + error);
    }
    // Stored after decoding has finished. Decoding a skeleton loads its atlas through Load too,
    // which may add another element to the cache in between.
    _cache[key] = decoded;
    return decoded;
}

AssetResult<Sprite> AssetPack::GetSprite(std::string_view name) const {
    // A sprite entry is preferred to a background entry of the same name.
    return Load<Sprite>({EAssetType::Sprite, EAssetType::Background}, "sprite", name,
                        [this](const AssetEntry& entry, std::string& error) {
                            return Payload::DecodeSprite(Bytes(entry), entry.name, error);
                        });
}

AssetResult<Atlas> AssetPack::GetAtlas(std::string_view name) const {
    return Load<Atlas>({EAssetType::Atlas}, "atlas", name,
                       [this](const AssetEntry& entry, std::string& error) {
                           return Payload::DecodeAtlas(Bytes(entry), entry.name, error);
                       });
}

AssetResult<EffectDefinition> AssetPack::GetEffect(std::string_view name) const {
    return Load<EffectDefinition>({EAssetType::Effect}, "effect", name,
                                  [this](const AssetEntry& entry, std::string& error) {
                                      return EffectDefinition::Parse(AsText(Bytes(entry)), entry.name, error);
                                  });
}

AssetResult<NodeTemplate> AssetPack::GetTemplate(std::string_view name) const {
    return Load<NodeTemplate>({EAssetType::Template}, "template", name,
                              [this](const AssetEntry& entry, std::string& error) {
                                  return NodeTemplate::Parse(AsText(Bytes(entry)), error);
                              });
}

AssetResult<SoundClip> AssetPack::GetSound(std::string_view name) const {
    return Load<SoundClip>({EAssetType::Sound}, "sound", name,
                           [this](const AssetEntry& entry, std::string& error) {
                               return Payload::DecodeSound(Bytes(entry), entry.name, error);
                           });
}

AssetResult<SkeletonAsset> AssetPack::GetSkeleton(std::string_view name) const {
    return Load<SkeletonAsset>(
        {EAssetType::Skeleton}, "skeleton", name,
        [this](const AssetEntry& entry, std::string& error) -> std::shared_ptr<const SkeletonAsset> {
            auto data = SkeletonData::Parse(AsText(Bytes(entry)), error);
            if (!data) return nullptr;
            // A skeleton that names no atlas uses the one that has its own name.
            const std::string atlasName = data->AtlasName().empty() ? entry.name : data->AtlasName();
            // Goes through the cache, so skeletons and direct callers share one decoded atlas.
            auto atlas = GetAtlas(atlasName);
            if (!atlas) {
                error = "its atlas is unusable: " + atlas.Error();
                return nullptr;
            }
            // Checked at load time, so a skeleton with a region its atlas lacks is refused here
            // and not found out while drawing. The message names the first one missing.
            if (const auto missing = data->MissingRegions(*atlas); !missing.empty()) {
                error = "atlas \"" + atlasName + "\" has no region \"" + missing.front() + "\"";
                return nullptr;
            }
            auto asset = std::make_shared<SkeletonAsset>();
            asset->name = entry.name;
            asset->data = std::move(data);
            // The asset shares ownership of the atlas, which therefore stays alive as long as the
            // skeleton is in use.
            asset->atlas = atlas.Ptr();
            return asset;
        });
}

AssetResult<Sprite> AssetPack::GetAtlasSprite(std::string_view atlasName, std::string_view sprite) const {
    const auto atlas = GetAtlas(atlasName);
    // Passed on unchanged, as the message already names the pack and the atlas.
    if (!atlas) return AssetResult<Sprite>::Failure(atlas.Error());
    Sprite found = atlas->GetSprite(sprite);
    if (!found.Valid()) {
        return AssetResult<Sprite>::Failure(_name + ": atlas \"" + std::string(atlasName) +
                                            "\" has no sprite \"" + std::string(sprite) + "\"");
    }
    // Every call wraps a new Sprite object; only the atlas behind it comes from the cache.
    return std::make_shared<const Sprite>(std::move(found));
}

} // namespace Engine
