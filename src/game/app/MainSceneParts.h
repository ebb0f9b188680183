// How the game's subsystems put their content into the main scene. The main scene's builder makes the
// scene's frame (the "MasterCanvas" canvas with its backdrop, the shared popups, the advertising driver,
// the driver) and, in between, calls every registered part with a MainSceneContext. A part creates its
// own nodes: world objects (battle field, cameras) as roots of `scene`, screens as children of
// `canvas` (beneath the message boxes, toast, tutorial and loading image, which come after them). It
// names every node a player can touch, and hands the tutorial its targets through `tutorial`.
//
// Parts register once at start, in GameParts.cpp (RegisterGameParts), in the order they should draw:
//   MainSceneParts::Add("battle", [](MainSceneContext& main) { BuildBattleField(main); });
// Every screen that derives from UIBase is initialised by SceneMain at start, hidden ones included.
#pragma once

#include "game/app/GameServices.h"
#include "tables/ItemTable.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Engine {
class Node;
class Scene;
} // namespace Engine

namespace Varnel {

// The nodes the tutorial's hole is fitted to, one per step (see TutorialUI); null ones get no hole.
struct TutorialTargets {
    Engine::Node* inventoryBtn = nullptr;
    Engine::Node* itemdragRect = nullptr;
    Engine::Node* stageBtn = nullptr;
    Engine::Node* stage01Btn = nullptr;
    Engine::Node* battleStart = nullptr;
    Engine::Node* itemcombine = nullptr;
};

struct MainSceneContext {
    Engine::Scene& scene;
    // "MasterCanvas", 1080 x 1920 reference pixels.
    Engine::Node& canvas;
    // The view-manager category of every element of this scene: "SceneMain".
    const std::string& category;
    GameServices& services;
    TutorialTargets& tutorial;
};

using MainScenePart = std::function<void(MainSceneContext& main)>;

class MainSceneParts {
public:
    MainSceneParts() = delete;

    // A part registered again under the same name replaces the earlier one, keeping its place.
    static void Add(std::string name, MainScenePart part) {
        for (auto& [existing, builder] : Registry()) {
            if (existing == name) {
                builder = std::move(part);
                return;
            }
        }
        Registry().emplace_back(std::move(name), std::move(part));
    }
    static void Remove(const std::string& name) {
        std::erase_if(Registry(), [&](const auto& entry) { return entry.first == name; });
    }
    static void Clear() { Registry().clear(); }
    // In registration order.
    static const std::vector<std::pair<std::string, MainScenePart>>& All() { return Registry(); }

    // Puts the hero record into the battle unit of the node tagged "Player" when "SceneMain" loads (the
    // game document's scene-loaded step). The battle registers it; without one nothing is bound.
    using PlayerUnitBinder =
        std::function<void(Engine::Node& player, const std::shared_ptr<ItemTable::Data>& hero)>;
    static void SetPlayerUnitBinder(PlayerUnitBinder binder) { Binder() = std::move(binder); }
    static const PlayerUnitBinder& GetPlayerUnitBinder() { return Binder(); }

private:
    static std::vector<std::pair<std::string, MainScenePart>>& Registry() {
        static std::vector<std::pair<std::string, MainScenePart>> parts;
        return parts;
    }
    static PlayerUnitBinder& Binder() {
        static PlayerUnitBinder binder;
        return binder;
    }
};

// Registers the main-scene parts of every subsystem (GameParts.cpp). Called once by the wiring.
void RegisterGameParts();

} // namespace Varnel
