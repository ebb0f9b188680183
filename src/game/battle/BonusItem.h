// A bonus item drifting across the battle field during a stage: a tap claims it ("setbonusitem"); the
// reply's goods arrive, the item flies to its counter on the main screen and is gone.
#pragma once

#include "core/Observable.h"
#include "engine/object/Component.h"
#include "engine/object/Node.h"
#include "engine/render/Types.h"
#include "tables/EBonusType.h"
#include "tables/ItemTable.h"

#include <memory>

namespace Engine {
class Button;
class Node;
} // namespace Engine

namespace Varnel {

class BonusItem : public Engine::Component {
public:
    static constexpr float kFlightSeconds = 1.0f;

    Web::EBonusType type = Web::EBonusType::None;
    Engine::Button* itemBtn = nullptr;
    Core::Observable<std::shared_ptr<ItemTable::Data>> BonusItemInfo;

    // A bonus item under `canvas` (a UI root): the template "BonusItem" of the pack `items`, or a plain
    // picture button when the pack lacks it.
    static Engine::Node& Create(Engine::Node& canvas);
    // A battle-field point (world units) as a point of the canvas above `node`.
    static Engine::Vec2 BattleToCanvas(const Engine::Node& node, Engine::Vec2 world);

    // Drifts from one battle-field point to another and is destroyed on arrival, unless a tap's reply
    // has taken it first.
    void Drift(Engine::Vec2 from, Engine::Vec2 to, float seconds);

protected:
    void Awake() override;

private:
    void OnPressed();
    static void Collected(const Engine::ComponentRef<BonusItem>& self);
};

} // namespace Varnel
