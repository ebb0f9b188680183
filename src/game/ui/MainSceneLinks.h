// What the main screen's tabs ask of the battle drivers (scene object "BattleController"): start a stage,
// start and stop an infinity run. Each is found as a component on that object implementing the
// interface; a missing one means the driver is absent. BattleLinks puts the battle field's own drivers
// behind them.
#pragma once

#include "engine/object/Component.h"
#include "game/state/EStage.h"

#include <functional>
#include <string_view>

namespace Engine {
class Node;
}

namespace Varnel {

class IStageBattleLink {
public:
    virtual ~IStageBattleLink() = default;
    // False when the battle refused to start (missing stage data); nothing changed then.
    virtual bool BattleStart(EStage stage) = 0;
};

class IInfinityBattleLink {
public:
    virtual ~IInfinityBattleLink() = default;
    virtual bool BattleStart() = 0;
    virtual void EndStage() = 0;
    // A run goes on, or its clear report still waits for the reply.
    virtual bool IsInfinityBattle() const = 0;
};

class BattleController;
class InfinityController;

// On "BattleController": forwards to the battle field's drivers (found on "BattleField" when first
// needed, so the field may be built after the screens).
class BattleLinks final : public Engine::Component, public IStageBattleLink, public IInfinityBattleLink {
public:
    static constexpr std::string_view kBattleFieldObject = "BattleField";

    bool BattleStart(EStage stage) override;
    bool BattleStart() override;
    void EndStage() override;
    bool IsInfinityBattle() const override;

private:
    BattleController* Stage() const;
    InfinityController* Infinity() const;
};

class MainSceneLinks {
public:
    MainSceneLinks() = delete;
    static constexpr std::string_view kBattleControllerObject = "BattleController";

    // Null when the object or its driver is missing.
    static IStageBattleLink* FindBattleController();
    static IInfinityBattleLink* FindInfinityController();
};

} // namespace Varnel
