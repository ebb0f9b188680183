/*
 * Plays one fighter's part in a fight as a chain of steps driven by finished animations.
 * PlayAnimation starts a name on the skeleton or, when the skeleton refuses it, on a timer that
 * Update counts down; both ways end in OnAnimationComplete, which picks the next step. Move opens
 * a turn and then polls IsTurn, which ReturnMove clears on arrival and the end of "Flip" clears on
 * the spot. A new item record swaps the skeleton, restarts "Idle" and measures the bounds again.
 */
#include "game/battle/UnitController.h"

#include "engine/anim/CameraShake.h"
#include "engine/anim/Tween.h"
#include "engine/loop/Application.h"
#include "engine/object/Node.h"
#include "engine/render/Camera.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "game/battle/BattleAssets.h"
#include "game/battle/IBattleHud.h"
#include "game/state/IGameShell.h"
#include "tables/TableManager.h"
#include "tables/UnitTable.h"

#include <algorithm>
#include <limits>

namespace Varnel {

namespace {

constexpr float kWalkSeconds = 1.0f;
constexpr float kShakeSeconds = 0.5f;
// One unit short of the opponent, on the attacker's own side.
constexpr float kStrikeDistance = 1.0f;
constexpr Engine::Vec2 kFlipPosition{-1.8f, 0.5f};

void ShakeCamera(float seconds) {
    Engine::Camera* camera = Engine::Camera::Main();
    if (camera == nullptr) return;
    if (auto* shake = camera->GetNode().GetComponent<Engine::CameraShake>()) shake->Earthquake(seconds);
}

} // namespace

float UnitController::StandInDuration(const std::string& animation) {
    if (animation == "Attack") return 0.5f;
    if (animation == "GetHit") return 0.4f;
    if (animation == "Death") return 0.8f;
    if (animation == "Walk") return 0.6f;
    return 1.0f;
}

// False while no record is set, so a unit without one acts as an enemy: it strikes from the right
// and walks home by itself.
bool UnitController::IsHero() const {
    const auto& record = unitData.Value();
    return record && record->key == kHeroItemKey;
}

// Damage changes `hp` alone. Calling this in mid-fight would also move the full length that FullHP
// reports.
void UnitController::SetHP(int value) {
    hp = value;
    _fullHp = value;
}

// The loss is booked at once, but "Death" or "Idle" is chosen from `hp` only when "GetHit" ends.
// With 5 points left, a hit of 12 leaves -7 and leads to "Death".
void UnitController::GetHit(int damaged) {
    PlayAnimation("GetHit", false);
    if (mainUI == nullptr) mainUI = BattleHud::Find();
    if (mainUI != nullptr) mainUI->SetDmgText(GetNode().WorldPosition(), damaged);
    // Hit points are never clamped at 0, but an overkill must not wrap around into a healthy unit.
    const auto left = static_cast<std::int64_t>(hp) - damaged;
    hp = static_cast<int>(
        std::clamp<std::int64_t>(left, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Without a record, a unit table or a matching row the unit walks; only a row found with a
// non-zero `iskiting` makes it strike from its place.
bool UnitController::Walks() const {
    const auto& record = unitData.Value();
    if (!record || !TableManager::Instance().UnitTable) return true;
    const auto* row = TableManager::Instance().UnitTable->Find(record->tablekey);
    return row == nullptr || (*row)->iskiting == 0;
}

// `obj` is read after the first frame's wait, so it must still exist then. IsTurn is also set only
// after that wait, not at the moment of the call.
Core::Routine UnitController::Move(UnitController* obj, Callback attackHandle) {
    co_await Core::NextFrame();
    IsTurn = true;
    _attackHandler = std::move(attackHandle);
    PlayAnimation("Walk", true);
    if (!Walks()) {
        PlayAnimation("Attack", false);
        GameShell::PlaySound("Attack");
    } else {
        // The target is fixed when the walk starts and is not followed. With the opponent at x = 2
        // the hero stops at x = 1; an enemy whose opponent stands at x = -2 stops at x = -1.
        const float side = IsHero() ? -kStrikeDistance : kStrikeDistance;
        const Engine::Vec2 target = obj->GetNode().WorldPosition() + Engine::Vec2{side, 0.0f};
        GameShell::PlaySound("Step");
        Tweens().MoveTo(GetNode(), target, kWalkSeconds, [this] {
            PlayAnimation("Attack", false);
            GameShell::PlaySound("Attack");
        });
    }
    // An enemy's turn is ended by the walk home that follows its own "Attack". The hero's "Attack"
    // starts no walk home, so this waits until ReturnMove is called or a "Flip" ends.
    while (IsTurn)
        co_await Core::NextFrame();
}

void UnitController::ReturnMove(Callback complete) {
    PlayAnimation("Walk", true);
    Tweens().MoveTo(GetNode(), originalPos, kWalkSeconds, [this, complete = std::move(complete)] {
        // Cleared before the callback runs, so a `complete` that sets IsTurn again is not undone.
        IsTurn = false;
        if (complete) complete();
    });
}

void UnitController::PlayAnimation(const std::string& name, bool loop) {
    if (_skeleton != nullptr && _skeleton->SetAnimation(0, name, loop)) {
        _standIn = StandIn{};
        return;
    }
    _standIn = StandIn{name, loop, true, StandInDuration(name)};
    // The skeleton holds no pose of its own for this name; stop it so the name it reports is ours.
    if (_skeleton != nullptr && _skeleton->State() != nullptr) _skeleton->State()->ClearTracks();
}

std::string UnitController::CurrentAnimationName() const {
    // A finished stand-in holds its name, as a skeleton holds the last frame of a one-shot animation.
    if (!_standIn.name.empty()) return _standIn.name;
    return _skeleton != nullptr ? _skeleton->CurrentAnimationName() : std::string();
}

void UnitController::SetVisible(bool visible) {
    _visible = visible;
    ApplyVisibility();
}

void UnitController::ApplyVisibility() {
    if (_skeleton != nullptr) _skeleton->color = _visible ? Engine::Color::White() : Engine::Color::Clear();
}

void UnitController::Awake() {
    _skeleton = GetNode().GetComponentInChildren<Engine::SkeletonAnimation>(Engine::EFind::IncludeInactive);
    if (_skeleton != nullptr) {
        Subscriptions().Add(_skeleton->AnimationComplete.Connect(
            [this](const std::string& name) { OnAnimationComplete(name); }));
    }
}

void UnitController::Start() {
    mainUI = BattleHud::Find();
    // Home is wherever the unit stands now, so it has to be in place before Start runs.
    originalPos = GetNode().WorldPosition();
    _started = true;
    Subscriptions().Add(
        unitData.Subscribe([this](const std::shared_ptr<ItemTable::Data>& record) { Redress(record); }));
}

void UnitController::Update() {
    if (!_standIn.active) return;
    _standIn.remaining -= Engine::Time::DeltaTime();
    // Half a millisecond of slack so that a length of whole frames ends on its last frame.
    if (_standIn.remaining > 0.0005f) return;
    // A copy, because OnAnimationComplete may call PlayAnimation, which overwrites `_standIn`
    // while the name is still in use.
    const std::string name = _standIn.name;
    if (_standIn.loop) {
        // Adding keeps the overshoot, so loops do not drift: a "Walk" at -0.01 goes on with 0.59
        // s, not 0.6 s.
        _standIn.remaining += StandInDuration(name);
    } else {
        _standIn.active = false;
    }
    OnAnimationComplete(name);
}

// A null record leaves the present look alone, and a record without a skeleton image keeps the old
// skeleton but still sets the facing.
void UnitController::Redress(const std::shared_ptr<ItemTable::Data>& record) {
    if (!record) return;
    if (_skeleton != nullptr) {
        if (auto asset = BattleAssets::GetSkeletonImage(*record)) {
            _skeleton->SetSkeleton(std::move(asset));
        }
        // The enemy faces the hero from the right.
        _skeleton->flipX = record->key != kHeroItemKey;
        ApplyVisibility();
    }
    PlayAnimation("Idle", true);
    MeasureBounds();
}

void UnitController::MeasureBounds() {
    // Set first, so that each early exit, and a pose without area, leaves usable bounds.
    _bounds = kStandInBounds;
    Engine::Skeleton* skeleton = _skeleton != nullptr ? _skeleton->GetSkeleton() : nullptr;
    if (skeleton == nullptr) return;
    // The pose "Idle" starts with, drawn as the skeleton's player draws it (mirrored for the enemy).
    const float scale = skeleton->Data().Scale();
    Engine::DrawList pose;
    skeleton->Draw(pose, _skeleton->GetNode().LocalMatrix() *
                             Engine::Affine::Scaling({_skeleton->flipX ? -scale : scale, scale}));
    bool any = false;
    Engine::Vec2 low{};
    Engine::Vec2 high{};
    for (const Engine::DrawCommand& command : pose.Commands()) {
        const auto* quad = std::get_if<Engine::DrawQuad>(&command);
        if (quad == nullptr) continue;
        for (const Engine::Vec2 corner : quad->corners) {
            // The first corner seeds both limits; starting from zero would pull the origin into
            // the box.
            if (!any) {
                low = high = corner;
                any = true;
            }
            low = {std::min(low.x, corner.x), std::min(low.y, corner.y)};
            high = {std::max(high.x, corner.x), std::max(high.y, corner.y)};
        }
    }
    if (any && high.x > low.x && high.y > low.y) _bounds = Engine::Rect::FromCorners(low, high);
}

void UnitController::OnAnimationComplete(const std::string& name) {
    if (name == "Attack") {
        ShakeCamera(kShakeSeconds);
        // Taken out and cleared before it runs, so it runs once per turn and may itself store a
        // new handler.
        Callback handler = std::move(_attackHandler);
        _attackHandler = nullptr;
        if (handler) handler();
        if (!IsHero()) ReturnMove([this] { PlayAnimation("Idle", true); });
    } else if (name == "GetHit") {
        GameShell::PlaySound("DamagedMonster");
        if (hp <= 0) {
            PlayAnimation("Death", false);
        } else {
            PlayAnimation("Idle", true);
        }
    } else if (name == "Flip") {
        GetNode().SetWorldPosition(kFlipPosition);
        PlayAnimation("Idle", true);
        IsTurn = false;
    }
}

} // namespace Varnel
