// One of the two fighting units: its hit points and item record, its skeleton's animations, the attack
// turn (walk up, strike, walk home), hits and death. The battle loops decide who strikes when and for
// how much; the unit reports the moment of impact, the end of its "Attack", by running their handler.
#pragma once

#include "core/Observable.h"
#include "core/Routine.h"
#include "engine/object/Component.h"
#include "engine/render/Types.h"
#include "tables/ItemTable.h"

#include <functional>
#include <memory>
#include <string>

namespace Engine {
class SkeletonAnimation;
}

namespace Varnel {

class IBattleHud;

class UnitController : public Engine::Component {
public:
    using Callback = std::function<void()>;

    // Seconds an animation takes when the unit's skeleton lacks it (or has none yet), so a turn always
    // ends even before the art is there.
    static float StandInDuration(const std::string& animation);

    Engine::Vec2 originalPos;
    bool IsTurn = false;
    Callback _attackHandler;
    int hp = 1;
    Core::Observable<std::shared_ptr<ItemTable::Data>> unitData;
    IBattleHud* mainUI = nullptr;

    bool IsHero() const;

    // Sets the hit points; nothing else happens. The hit-point bar takes it as its full length.
    void SetHP(int value);
    int FullHP() const { return _fullHp; }
    // "GetHit", the damage number, then the subtraction; death or idle follows when "GetHit" completes.
    void GetHit(int damaged);
    // The attack turn against `obj`; ends when this unit is home again.
    Core::Routine Move(UnitController* obj, Callback attackHandle);
    // Walks home in 1.0 s; on arrival IsTurn goes false, then `complete` runs.
    void ReturnMove(Callback complete);

    // Track 0, replacing what plays there.
    void PlayAnimation(const std::string& name, bool loop);
    std::string CurrentAnimationName() const;

    // Hides or shows the unit's drawing only: the node stays active, so what is attached to it (the
    // boss entrance) still shows and the unit's animations and moves go on.
    void SetVisible(bool visible);
    bool IsVisible() const { return _visible; }
    Engine::SkeletonAnimation* Skeleton() const { return _skeleton; }
    // What the unit's skeleton covers at rest ("Idle" as it starts), in the unit's own space (world
    // units, y up, its feet at the origin): what is drawn over the unit (its hit-point bar, the damage
    // numbers) is placed from it, so a small monster and a big boss both get it just above their heads.
    Engine::Rect DrawnBounds() const { return _bounds; }
    // Bounds of a unit without a skeleton (the art is missing): about the hero's.
    static constexpr Engine::Rect kStandInBounds{-0.6f, 0.0f, 1.2f, 1.9f};

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void OnAnimationComplete(const std::string& name);
    void Redress(const std::shared_ptr<ItemTable::Data>& record);
    void ApplyVisibility();
    void MeasureBounds();
    bool Walks() const;

    Engine::SkeletonAnimation* _skeleton = nullptr;
    int _fullHp = 1;
    Engine::Rect _bounds = kStandInBounds;
    bool _visible = true;
    bool _started = false;
    // The animation timed by the unit itself when the skeleton cannot play it; its name stays until the
    // skeleton plays one again.
    struct StandIn {
        std::string name;
        bool loop = false;
        bool active = false;
        float remaining = 0.0f;
    } _standIn;
};

} // namespace Varnel
