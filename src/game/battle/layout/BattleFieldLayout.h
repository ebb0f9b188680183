// The battle field's look for the portrait screen: the camera, the scenery, the hero on the left and
// the enemy on the right with their hit-point bars, the floor caption, the damage numbers and the two
// result screens, with the loops wired to them.
#pragma once

#include "engine/object/Node.h"
#include "tables/ItemTable.h"

#include <memory>

namespace Engine {
class Camera;
class Scene;
class Text;
} // namespace Engine

namespace Varnel {

class BackgroundController;
class BattleController;
class DamageText;
class InfinityController;
class InfinityStageResultUI;
class ResultUI;
class UnitController;

struct BattleField {
    Engine::Camera* camera = nullptr;
    Engine::Node* root = nullptr;
    Engine::Node* masterCanvas = nullptr;
    UnitController* hero = nullptr;
    UnitController* enemy = nullptr;
    BackgroundController* background = nullptr;
    BattleController* battle = nullptr;
    InfinityController* infinity = nullptr;
    Engine::Text* floorText = nullptr;
    DamageText* damageText = nullptr;
    ResultUI* result = nullptr;
    InfinityStageResultUI* infinityResult = nullptr;
};

class BattleFieldLayout {
public:
    // Home positions (world units); the camera shows 10 units from top to bottom.
    static constexpr Engine::Vec2 kHeroHome{-1.8f, 0.5f};
    static constexpr Engine::Vec2 kEnemyHome{1.8f, 0.5f};
    static constexpr float kCameraHalfHeight = 5.0f;
    // The view's top edge is this far above the ground line, whatever the screen's height: the units
    // stand in the upper part of the portrait screen with room over the largest boss's hit-point bar
    // for the rows at the top (goods, buffs, the tower's stop), and a taller screen shows more ground
    // below for the screens that lie on it.
    static constexpr float kViewTop = 5.5f;

    struct Options {
        // Where the UI goes (the main scene's "MasterCanvas"); null makes a canvas of that name.
        Engine::Node* masterCanvas = nullptr;
        // The main scene may bring its own camera tagged "MainCamera".
        bool createCamera = true;
        // The damage numbers: the field's own layer, registered as the hud, unless the main screen
        // shows them.
        bool ownDamageText = true;
    };

    static BattleField Build(Engine::Scene& scene, const Options& options);
    static BattleField Build(Engine::Scene& scene) { return Build(scene, Options{}); }

    // The battle's part of the main scene: the field and its camera as roots of `scene`, the caption,
    // damage numbers and result screens under the scene's "MasterCanvas".
    // `options.masterCanvas` is that canvas.
    static BattleField BuildMainScenePart(Engine::Scene& scene, const Options& options);
    // Dresses the hero unit on `player` (the node tagged "Player") with the owned hero's record.
    static void BindPlayerUnit(Engine::Node& player, const std::shared_ptr<ItemTable::Data>& hero);

    // The result screens under `canvas`, initialised (they start hidden).
    static ResultUI& BuildResult(Engine::Node& canvas);
    static InfinityStageResultUI& BuildInfinityResult(Engine::Node& canvas);
};

} // namespace Varnel
