// The main screen ("Main" of "SceneMain"): the tab bar with its five panels, the counters of gold,
// diamonds and tickets, the buff badges with their countdowns, the battle's damage number and the stop
// button of an infinity run. It mirrors the player record and refuses the battle tabs during a battle.
#pragma once

#include "core/Routine.h"
#include "engine/render/Types.h"
#include "game/battle/IBattleHud.h"
#include "game/screens/UIBase.h"
#include "tables/EStat.h"

#include <array>
#include <cstdint>

namespace Engine {
class Button;
class Node;
class Text;
class Toggle;
class GridLayout;
} // namespace Engine

namespace Varnel {

class RewardAds;
class IInfinityBattleLink;
class ItemView;

class MainUI : public UIBase, public IBattleHud {
public:
    enum class ETab : int { Stage = 0, InfinityStage = 1, Item = 2, Shop = 3, Setting = 4 };
    static constexpr int kTabCount = 5;
    static constexpr const char* kElement = "Main";
    static constexpr const char* kCategory = "SceneMain";

    RewardAds* rewardAds = nullptr;
    IInfinityBattleLink* infinityController = nullptr;
    std::array<Engine::Toggle*, kTabCount> toggles{};
    std::array<Engine::Node*, kTabCount> toggleObj{};
    ItemView* itemView = nullptr;
    Engine::Text* _goldText = nullptr;
    Engine::Text* _diamondText = nullptr;
    Engine::Text* _ticketText = nullptr;
    Engine::Node* atkTimerObj = nullptr;
    Engine::Node* hpTimerObj = nullptr;
    Engine::Text* atkTimer = nullptr;
    Engine::Text* hpTimer = nullptr;
    Engine::Text* dmgText = nullptr;
    Engine::Node* background = nullptr;
    Engine::GridLayout* tabObj = nullptr;
    Engine::Button* infinityStageStopBtn = nullptr;
    // Shown while no battle runs, in place of the empty battle field.
    Engine::Node* idleBackdrop = nullptr;
    // The hero screen's card, lifted above the banner with `background`.
    Engine::Node* heroCard = nullptr;

    void Init() override;

    // A damage number rising from the struck unit at world position `pos`.
    void SetDmgText(Engine::Vec2 pos, int dmg) override;
    // The countdown of one buff whose end time is `endMillis` (ms since 1970-01-01 UTC).
    Core::Routine CoTimer(EStat stat, std::int64_t endMillis);

    // "{0:00}:{1:00}" of whole minutes and the seconds left within the minute.
    static std::string FormatRemaining(float remainingSeconds);

private:
    void OnTab(ETab tab, bool on);
    void OnBattle(bool battle);
    void OnBuff(EStat stat, std::int64_t endMillis);
    void PlacePanelsAboveBanner();
    Engine::Vec2 WorldToCanvas(Engine::Vec2 world) const;

    Engine::TweenId _dmgTween;
};

} // namespace Varnel
