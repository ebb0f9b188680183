// The stage result ("BattleResult" in "SceneMain"): the headline, the rewards the clear-stage reply
// brought, and the advertisement offers (gold, attack and hit-point buffs).
#pragma once

#include "engine/object/Component.h"
#include "engine/object/Node.h"
#include "tables/ItemTable.h"

#include <memory>

#include <vector>

namespace Engine {
class Button;
class Text;
}

namespace Varnel {

class IResultAds;
class RestulItemPrefab;
class UnitController;

class ResultUI : public Engine::Component {
public:
    Engine::ComponentRef<UnitController> player;
    IResultAds* rewardAds = nullptr;
    Engine::Text* _mainText = nullptr;
    // The reward list: entries are laid in a row under it.
    Engine::Node* scrollView = nullptr;
    Engine::Button* closeBtn = nullptr;
    Engine::Node* loserBtns = nullptr;
    Engine::Button* goldads = nullptr;
    Engine::Text* goldadsText = nullptr;
    Engine::Button* atkads = nullptr;
    Engine::Button* hpads = nullptr;

    // Once, when the main scene starts (the screen may be hidden).
    void Init();
    // Each time the screen has been shown.
    void AfterShow();

    // max(800, 200 x max(atk, hp)) in 64 bits.
    static long long GoldAmount(int atk, int hp);
    // The winner effect made by the last AfterShow of a win, while it lasts.
    Engine::NodeRef winnerEffect;
    const std::vector<RestulItemPrefab*>& Entries() const { return _entries; }

private:
    void ClearItemData();
    void AddItemData(const std::shared_ptr<ItemTable::Data>& item);

    std::vector<RestulItemPrefab*> _entries;
    bool _initialised = false;
};

// Closes a result screen: a hero holding "Death" stands up again, then the back-button event.
void CloseResult(UnitController* player);
// The hero unit: the scene object tagged "Player".
UnitController* FindPlayerUnit();
// The advertising driver on the object named "RewardAds", if there is one.
IResultAds* FindResultAds();

} // namespace Varnel
