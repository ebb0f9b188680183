// The asset pack reader on arbitrary bytes: the header and index, then every entry it lists, read as
// the kind of asset the index says it is.
#include "engine/assets/AssetPack.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto pack = Engine::AssetPack::FromBytes(std::vector<std::uint8_t>(data, data + size), "fuzz", error);
    if (!pack) return 0;
    for (const Engine::AssetEntry& entry : pack->Entries()) {
        switch (entry.type) {
        case Engine::EAssetType::Sprite:
        case Engine::EAssetType::Background:
            (void)pack->GetSprite(entry.name);
            break;
        case Engine::EAssetType::Atlas:
            (void)pack->GetAtlas(entry.name);
            break;
        case Engine::EAssetType::Skeleton:
            (void)pack->GetSkeleton(entry.name);
            break;
        case Engine::EAssetType::Effect:
            (void)pack->GetEffect(entry.name);
            break;
        case Engine::EAssetType::Template:
            (void)pack->GetTemplate(entry.name);
            break;
        case Engine::EAssetType::Sound:
            (void)pack->GetSound(entry.name);
            break;
        }
        (void)pack->Bytes(entry);
    }
    return 0;
}
