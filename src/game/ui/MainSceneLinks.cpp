/*
 * Connects the main screen to the battle drivers by looking objects up by name in the running
 * application. The screen asks for an interface on one object, and the component found there
 * passes each request to a driver on the battle field. No pointer is kept here, so a driver that
 * appears later is found by the next call.
 */
#include "game/ui/MainSceneLinks.h"

#include "engine/loop/Application.h"
#include "engine/object/Node.h"
#include "game/battle/BattleController.h"
#include "game/battle/InfinityController.h"

namespace Varnel {

namespace {

template <typename Link> Link* FindOn(std::string_view objectName) {
    auto* app = Engine::Application::TryCurrent();
    if (app == nullptr) return nullptr;
    Engine::Node* node = app->FindByName(objectName, Engine::EFind::IncludeInactive);
    if (node == nullptr) return nullptr;
    // The link interfaces do not derive from Component, so each component is cross-cast; the first
    // match wins.
    for (auto* component : node->GetComponents<Engine::Component>()) {
        if (auto* link = dynamic_cast<Link*>(component)) return link;
    }
    return nullptr;
}

template <typename Driver> Driver* FindDriver() {
    auto* app = Engine::Application::TryCurrent();
    if (app == nullptr) return nullptr;
    Engine::Node* node = app->FindByName(BattleLinks::kBattleFieldObject, Engine::EFind::IncludeInactive);
    return node != nullptr ? node->GetComponent<Driver>() : nullptr;
}

} // namespace

BattleController* BattleLinks::Stage() const {
    return FindDriver<BattleController>();
}

InfinityController* BattleLinks::Infinity() const {
    return FindDriver<InfinityController>();
}

// Passes the stage on as its enum number; an absent driver counts as a refused start.
bool BattleLinks::BattleStart(EStage stage) {
    auto* driver = Stage();
    return driver != nullptr && driver->BattleStart(static_cast<int>(stage));
}

bool BattleLinks::BattleStart() {
    auto* driver = Infinity();
    return driver != nullptr && driver->BattleStart();
}

void BattleLinks::EndStage() {
    if (auto* driver = Infinity()) driver->EndStage();
}

bool BattleLinks::IsInfinityBattle() const {
    const auto* driver = Infinity();
    // A pending report still counts as a run after the fighting itself has ended.
    return driver != nullptr && (driver->IsInfinityBattle() || driver->IsReportPending());
}

IStageBattleLink* MainSceneLinks::FindBattleController() {
    return FindOn<IStageBattleLink>(kBattleControllerObject);
}

IInfinityBattleLink* MainSceneLinks::FindInfinityController() {
    return FindOn<IInfinityBattleLink>(kBattleControllerObject);
}

} // namespace Varnel
