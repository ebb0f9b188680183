// The stage tab: three difficulty modes and five stages, locked by the player's progress, and the stage
// popup ("StageInfo") with the reward preview, the two buff videos and the start of the battle.
#pragma once

#include "core/Observable.h"
#include "engine/object/Component.h"
#include "game/screens/IScrollViewItem.h"
#include "game/screens/UIBase.h"
#include "game/state/EStage.h"
#include "tables/ItemTable.h"

#include <array>
#include <memory>
#include <vector>

namespace Engine {
class Button;
class ImageView;
class Node;
class Text;
class Toggle;
} // namespace Engine

namespace Varnel {

class IStageBattleLink;
class RewardAds;
class StageInfoUI;
namespace UI::ScrollView {
class InfiniteScrollView;
}

class StageView : public Engine::Component {
public:
    std::array<Engine::Toggle*, 3> modeToggles{};
    std::array<Engine::Button*, 5> stageBtns{};
    std::array<Engine::Node*, 5> stagelockimgs{};
    IStageBattleLink* battleController = nullptr;
    RewardAds* rewardAds = nullptr;

    // `mode` is the chosen mode's index (0 Easy, 1 Normal, 2 Hard).
    void SetButtonsState(int mode);
    void ShowInfoUI(EStage eStage);
    void BattleStart(EStage eStage);

    // The stored "mode" (default 1) kept within 1 and the mode the player has reached.
    static int StoredMode();

protected:
    void Start() override;
    void OnEnable() override;
};

class StageInfoUI : public UIBase {
public:
    static constexpr const char* kElement = "StageInfo";
    static constexpr int kInventoryLimit = 19;

    EStage eStage = EStage::Stage1;
    int mode = 1;
    UI::ScrollView::InfiniteScrollView* scrollView = nullptr;
    Engine::Button* startBtn = nullptr;
    Engine::Button* atkAdsBtn = nullptr;
    Engine::Button* hpAdsBtn = nullptr;
    IStageBattleLink* battleController = nullptr;
    RewardAds* rewardAds = nullptr;

    void Init() override;
    void AfterShow() override;

    // Item-table keys of the reward preview of a stored mode.
    static std::vector<int> PreviewKeys(int mode);
    void OnStart();
};

class AcuItemPrefab : public Engine::Component, public UI::ScrollView::IScrollViewItem {
public:
    Core::Observable<std::shared_ptr<const ItemTable::Data>> ItemInfo;
    Engine::ImageView* itemImg = nullptr;
    Engine::Text* level = nullptr;
    StageInfoUI* infoUI = nullptr;

    void Init() override;
    void SetData(const UI::ScrollView::ScrollData& item) override;
};

} // namespace Varnel
