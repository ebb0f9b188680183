// The running game's state besides the player's goods: owned items, the battle's winnings, the tutorial
// and battle flags, the ranking list, the scene names, and the small services many screens share.
#pragma once

#include "core/Observable.h"
#include "core/ObservableMap.h"
#include "core/Singleton.h"
#include "core/Subscription.h"
#include "game/state/EStage.h"
#include "game/state/ETutorial.h"
#include "game/state/RankInfo.h"
#include "tables/ItemTable.h"
#include "tables/StageTable.h"

#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <utility>
#include <vector>

namespace Engine {
enum class ELoadSceneMode : std::uint8_t;
}

namespace Varnel {

class GameDocument : public Core::Singleton<GameDocument> {
public:
    using ItemMap = Core::ObservableMap<std::int64_t, std::shared_ptr<ItemTable::Data>>;

    // Identifiers that belong to a deployment. The defaults name the house advertising service's units
    // and the backend's leaderboard.
    struct IdentifierSettings {
        std::string leaderBoardID = "HIGH_SCORE";
        std::string appID = "house-ads.floorbreaker.app";
        std::string adUnitID = "house-ads.floorbreaker.banner";
        std::string rewardAdUnitID = "house-ads.floorbreaker.rewarded";
        std::string fullAdUnitID = "house-ads.floorbreaker.interstitial";
    };

    std::string ClientVersion = "1.1";
    std::string _currentSceneName;
    std::string _previousSceneName;
    bool IsTutorial = true;
    Core::Observable<bool> IsBattle{false};
    std::vector<RankInfo> rankList;
    // Stage battles finished since the last interstitial advertisement closed.
    Core::Observable<int> StagePlayCount{0};
    // The stage play count at which the interstitial is due.
    static constexpr int kInterstitialPlayCount = 5;
    // Owned items by invenID.
    ItemMap UserItems;
    // Items won in the current battle.
    ItemMap GetItems;
    Core::ObservableMap<int, bool> UserSkills;

    const std::string& LeaderBoardID() const { return _identifiers.leaderBoardID; }
    const std::string& GetAppID() const { return _identifiers.appID; }
    const std::string& GetAdUnitID() const { return _identifiers.adUnitID; }
    const std::string& GetRewardAdUnitID() const { return _identifiers.rewardAdUnitID; }
    const std::string& GetFullAdUnitID() const { return _identifiers.fullAdUnitID; }
    void SetIdentifierSettings(IdentifierSettings identifiers) { _identifiers = std::move(identifiers); }

    // Owned equipment; the hero and goods do not count.
    int InventoryItemCount() const;
    // The first owned item, in enumeration order, whose key is the hero's; null when none is owned.
    std::shared_ptr<ItemTable::Data> GetHero() const;
    // The stage-table rows of that stage, in table order; empty when the table is not loaded.
    std::vector<std::shared_ptr<const StageTable::Data>> GetStageInfo(EStage stage) const;

    void ShowLoadingImage();
    void HideLoadingImage();
    void SetToastMessage(const std::string& msg);
    void SetTutorialState(ETutorial eTutorial);
    // Applies a goods reply "GOODS" to the player record; false where an entry breaks the format (what came
    // before it stays).
    bool SetGoods(const nlohmann::ordered_json& goods);

    // Connected to the engine's scene-loaded notice at construction: a single-mode load of "SceneMain" puts
    // the hero record into the hero unit.
    void OnSceneLoaded(const std::string& scene, Engine::ELoadSceneMode mode);

protected:
    GameDocument();

private:
    IdentifierSettings _identifiers;
    Core::Subscription _sceneLoaded;
};

} // namespace Varnel
