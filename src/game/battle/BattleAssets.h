// Where the battle finds its pictures, skeletons, effects and templates: the four asset packs the start
// scene loads (AssetBundleDocument), or a store registered in their place; with no pack loaded every
// look-up comes back empty and the battle still runs (units then time their animations themselves).
#pragma once

#include "engine/assets/AssetPack.h"
#include "engine/assets/AssetPackStore.h"
#include "engine/render/Sprite.h"
#include "tables/ItemTable.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace Varnel {

class BattleAssets {
public:
    BattleAssets() = delete;

    // Borrowed; null goes back to AssetBundleDocument's packs.
    static void SetPacks(const Engine::AssetPackStore* packs);
    static const Engine::AssetPackStore* Packs();

    // A unit record's skeleton: the skeleton named `spritename` in the pack `unit`.
    static std::shared_ptr<const Engine::SkeletonAsset> GetSkeletonImage(const ItemTable::Data& record);
    // The record's picture: Goods from the atlas "UI" of `items`, Item from the atlas "items", Unit the
    // picture named `spritename`; each falls back to a plain sprite of that name in `items`.
    static std::optional<Engine::Sprite> GetImage(const ItemTable::Data& record);
    static std::shared_ptr<const Engine::EffectDefinition> Effect(std::string_view name);
    static std::shared_ptr<const Engine::NodeTemplate> Template(std::string_view name);
    static std::optional<Engine::Sprite> Background(std::string_view name);
    static std::optional<Engine::Sprite> ParticleSprite(std::string_view name);
    // One sprite per emitter of an effect of the pack `particle`, from the same pack.
    static std::vector<Engine::Sprite> EffectSprites(const Engine::EffectDefinition& effect);
};

} // namespace Varnel
