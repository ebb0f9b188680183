// The infinity tab: the player's floor and rank, the tower's top ten, and the buttons to start a run
// (one ticket), refill tickets and take the two buffs through rewarded videos.
#pragma once

#include "core/Observable.h"
#include "engine/object/Component.h"
#include "game/net/GetLeaderBoard.h"
#include "game/screens/IScrollViewItem.h"

#include <memory>
#include <string>

namespace Engine {
class Button;
class Text;
} // namespace Engine

namespace Varnel {

class IInfinityBattleLink;
class RewardAds;
namespace UI::ScrollView {
class InfiniteScrollView;
}

class InfinityStage : public Engine::Component {
public:
    UI::ScrollView::InfiniteScrollView* scrollView = nullptr;
    Engine::Text* headerText = nullptr;
    // Shown while the ranking has no rows (before the first reply, or an empty board).
    Engine::Node* emptyRanking = nullptr;
    Engine::Button* ticketRefillBtn = nullptr;
    Engine::Button* startBtn = nullptr;
    Engine::Button* atkbuffBtn = nullptr;
    Engine::Button* hpbuffBtn = nullptr;
    IInfinityBattleLink* infinityController = nullptr;
    RewardAds* rewardAds = nullptr;

    static std::string HeaderText(int floor, int rank);
    void OnStart();

protected:
    void Start() override;
    void OnEnable() override;

private:
    void Refresh();
    bool _started = false;
};

class InfinityRankPrefab : public Engine::Component, public UI::ScrollView::IScrollViewItem {
public:
    Core::Observable<std::shared_ptr<const Web::GetLeaderBoard::RankInfo>> rankinfo;
    Engine::Text* rank = nullptr;
    Engine::Text* floor = nullptr;
    Engine::Text* country = nullptr;

    void Init() override;
    void SetData(const UI::ScrollView::ScrollData& item) override;
};

} // namespace Varnel
