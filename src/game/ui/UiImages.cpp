/*
 * Looks up sprites in the items pack, by name or through one of its atlases, for table rows and
 * screens. A missing pack or sprite yields an empty Sprite instead of an error, so a caller that
 * must tell the difference tests Valid().
 */
#include "game/ui/UiImages.h"

#include "engine/assets/AssetPackStore.h"
#include "game/state/AssetBundleDocument.h"

namespace Varnel {

namespace {

const Engine::AssetPack* ItemsPack() {
    return UiImages::Store()->At(Engine::EAssetBundle::items);
}

Engine::Sprite AtlasSprite(std::string_view atlas, std::string_view name) {
    const auto* pack = ItemsPack();
    if (pack == nullptr) return {};
    auto sprite = pack->GetAtlasSprite(atlas, name);
    return sprite ? *sprite : Engine::Sprite{};
}

} // namespace

const Engine::AssetPackStore* UiImages::Store() {
    // The address of a reference, so never null; a pack looked up in the store can still be.
    return &AssetBundleDocument::Instance().AssetBundle();
}

Engine::Sprite UiImages::ItemsSprite(std::string_view name) {
    const auto* pack = ItemsPack();
    if (pack == nullptr) return {};
    auto sprite = pack->GetSprite(name);
    return sprite ? *sprite : Engine::Sprite{};
}

Engine::Sprite UiImages::UiAtlasSprite(std::string_view name) {
    return AtlasSprite("UI", name);
}

Engine::Sprite UiImages::GetImage(const ItemTable::Data& item) {
    // Goods and items come from two different atlases, while units are single sprites of the pack.
    // A type outside the three cases falls through to the empty sprite.
    switch (item.type) {
    case EItemType::Goods: return AtlasSprite("UI", item.spritename);
    case EItemType::Item: return AtlasSprite("items", item.spritename);
    case EItemType::Unit: return ItemsSprite(item.spritename);
    }
    return {};
}

Engine::Sprite UiImages::GetImage(const ShopTable::Data& row) {
    return ItemsSprite(row.spritename);
}

} // namespace Varnel
