// The store of loaded asset packs: unit, items, particle and background, numbered by load order. The
// start scene fills it; every later scene reads pictures, skeletons, effects and backgrounds from it.
#pragma once

#include "core/Singleton.h"
#include "engine/assets/AssetPackStore.h"

#include <string>
#include <string_view>

namespace Varnel {

using Engine::EAssetBundle;

class AssetBundleDocument : public Core::Singleton<AssetBundleDocument> {
public:
    // The loaded packs in load order; a pack's position is its EAssetBundle number.
    Engine::AssetPackStore& AssetBundle() { return _assetBundle; }
    const Engine::AssetPackStore& AssetBundle() const { return _assetBundle; }

    // The asset of type T named `filename` in the pack at position `bundlename`; empty (with the reason)
    // when that pack is not loaded or has no such asset.
    template <typename T>
    Engine::AssetResult<T> GetLoadAsset(EAssetBundle bundlename, std::string_view filename) const {
        return _assetBundle.Get<T>(bundlename, filename);
    }

protected:
    AssetBundleDocument() = default;

private:
    Engine::AssetPackStore _assetBundle;
};

} // namespace Varnel
