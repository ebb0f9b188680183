/*
 * Answers the battle's look-ups by name: a look-up picks one pack from the current store, asks it
 * for the asset and gives back a null pointer or an empty optional when the pack or the name is
 * missing. Nothing is cached here, so a store set through SetPacks counts from the next look-up.
 * Sprites are handed out as copies, skeletons, effects and templates as shared pointers.
 */
#include "game/battle/BattleAssets.h"

#include "game/state/AssetBundleDocument.h"

#include <string>

namespace Varnel {

namespace {

// Not owned: a registered store has to stay alive until SetPacks replaces it or puts null back.
const Engine::AssetPackStore* gPacks = nullptr;

// The result can be null, so callers check it before use.
const Engine::AssetPack* Pack(Engine::EAssetBundle bundle) {
    const Engine::AssetPackStore& store =
        gPacks != nullptr ? *gPacks : AssetBundleDocument::Instance().AssetBundle();
    return store.At(bundle);
}

std::optional<Engine::Sprite> SpriteOf(Engine::EAssetBundle bundle, std::string_view name) {
    const Engine::AssetPack* pack = Pack(bundle);
    if (pack == nullptr) return std::nullopt;
    auto sprite = pack->GetSprite(name);
    if (!sprite) return std::nullopt;
    return *sprite;
}

} // namespace

void BattleAssets::SetPacks(const Engine::AssetPackStore* packs) {
    gPacks = packs;
}

const Engine::AssetPackStore* BattleAssets::Packs() {
    return gPacks;
}

std::shared_ptr<const Engine::SkeletonAsset> BattleAssets::GetSkeletonImage(const ItemTable::Data& record) {
    if (record.type != EItemType::Unit) return nullptr;
    const Engine::AssetPack* pack = Pack(Engine::EAssetBundle::unit);
    if (pack == nullptr) return nullptr;
    auto skeleton = pack->GetSkeleton(record.spritename);
    return skeleton ? skeleton.Ptr() : nullptr;
}

std::optional<Engine::Sprite> BattleAssets::GetImage(const ItemTable::Data& record) {
    const Engine::AssetPack* pack = Pack(Engine::EAssetBundle::items);
    if (pack == nullptr) return std::nullopt;
    const char* atlas = record.type == EItemType::Goods  ? "UI"
                        : record.type == EItemType::Item ? "items"
                                                         : nullptr;
    // An atlas hit wins over a plain sprite of the same name; types other than Goods and Item
    // leave `atlas` null and skip this step.
    if (atlas != nullptr) {
        if (auto sprite = pack->GetAtlasSprite(atlas, record.spritename)) return *sprite;
    }
    return SpriteOf(Engine::EAssetBundle::items, record.spritename);
}

std::shared_ptr<const Engine::EffectDefinition> BattleAssets::Effect(std::string_view name) {
    const Engine::AssetPack* pack = Pack(Engine::EAssetBundle::particle);
    if (pack == nullptr) return nullptr;
    auto effect = pack->GetEffect(name);
    return effect ? effect.Ptr() : nullptr;
}

std::shared_ptr<const Engine::NodeTemplate> BattleAssets::Template(std::string_view name) {
    const Engine::AssetPack* pack = Pack(Engine::EAssetBundle::items);
    if (pack == nullptr) return nullptr;
    auto found = pack->GetTemplate(name);
    return found ? found.Ptr() : nullptr;
}

std::optional<Engine::Sprite> BattleAssets::Background(std::string_view name) {
    return SpriteOf(Engine::EAssetBundle::background, name);
}

std::optional<Engine::Sprite> BattleAssets::ParticleSprite(std::string_view name) {
    return SpriteOf(Engine::EAssetBundle::particle, name);
}

std::vector<Engine::Sprite> BattleAssets::EffectSprites(const Engine::EffectDefinition& effect) {
    std::vector<Engine::Sprite> sprites;
    for (const auto& emitter : effect.emitters) {
        // An emitter with no sprite name, or one the pack lacks, still adds a default Sprite, so
        // sprites[i] belongs to effect.emitters[i]. Skipping it would shift the later sprites onto
        // the wrong emitters.
        auto sprite = emitter.sprite.empty() ? std::nullopt : ParticleSprite(emitter.sprite);
        sprites.push_back(sprite ? *sprite : Engine::Sprite{});
    }
    return sprites;
}

} // namespace Varnel
