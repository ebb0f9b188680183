// The stage result ("BattleResult" in "SceneMain"): the headline, the rewards the clear-stage reply
// brought, and the advertisement offers (gold, attack and hit-point buffs).
#pragma once

#include "engine/object/Component.h"
#include "engine/object/Node.h"
#include "game/screens/UIBase.h"

namespace Engine {
class Button;
class Text;
} // namespace Engine

namespace Varnel {

class RewardAds;
class UnitController;
namespace UI::ScrollView {
class InfiniteScrollView;
}

class ResultUI : public UIBase {
public:
    static constexpr const char* kElement = "BattleResult";

    Engine::ComponentRef<UnitController> player;
    Engine::ComponentRef<RewardAds> rewardAds;
    Engine::Text* _mainText = nullptr;
    UI::ScrollView::InfiniteScrollView* scrollView = nullptr;
    Engine::Button* closeBtn = nullptr;
    Engine::Node* loserBtns = nullptr;
    Engine::Button* goldads = nullptr;
    Engine::Text* goldadsText = nullptr;
    Engine::Button* atkads = nullptr;
    Engine::Button* hpads = nullptr;

    // The base set-up every time; the screen's own connections once (the screen may be hidden).
    void Init() override;
    // Each time the screen has been shown.
    void AfterShow() override;

    // max(800, 200 x max(atk, hp)) in 64 bits.
    static long long GoldAmount(int atk, int hp);
    // The winner effect made by the last AfterShow of a win, while it lasts.
    Engine::NodeRef winnerEffect;
    std::size_t RewardCount() const;

private:
    void ShowAds(int rewardType);
    bool _initialised = false;
};

// Closes a result screen: a hero holding "Death" stands up again, then the back-button event.
void CloseResult(UnitController* player);
// The hero unit: the scene object tagged "Player".
UnitController* FindPlayerUnit();

} // namespace Varnel
