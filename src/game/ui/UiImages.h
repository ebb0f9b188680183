// Pictures the screens show, read from the loaded asset packs: an item's picture by its type, a shop
// row's picture, and named sprites of the "items" pack. A missing picture is an empty sprite (the image
// then shows its plain colour), never an error for the player.
#pragma once

#include "engine/render/Sprite.h"
#include "tables/ItemTable.h"
#include "tables/ShopTable.h"

#include <string_view>

namespace Engine {
class AssetPackStore;
}

namespace Varnel {

class UiImages {
public:
    UiImages() = delete;

    // Goods: the atlas "UI" of the pack items; Item: the atlas "items"; Unit: the sprite of that name.
    static Engine::Sprite GetImage(const ItemTable::Data& item);
    static Engine::Sprite GetImage(const ShopTable::Data& row);
    static Engine::Sprite ItemsSprite(std::string_view name);
    static Engine::Sprite UiAtlasSprite(std::string_view name);

    // The loaded packs (AssetBundleDocument's).
    static const Engine::AssetPackStore* Store();
};

} // namespace Varnel
