#include "game/battle/IBattleHud.h"

#include "engine/loop/Application.h"
#include "engine/object/Node.h"
#include "engine/ui/UIElement.h"
#include "engine/ui/ViewManager.h"

namespace Varnel {

namespace {
IBattleHud* gHud = nullptr;
}

void BattleHud::Set(IBattleHud* hud) {
    gHud = hud;
}

IBattleHud* BattleHud::Get() {
    return gHud;
}

IBattleHud* BattleHud::Find() {
    // A registered hud wins without any search; a hud found below is not stored, so the next call
    // searches again.
    if (gHud != nullptr) return gHud;
    auto* app = Engine::Application::TryCurrent();
    if (app == nullptr) return nullptr;
    Engine::UIElement* main = app->Views().FirstElement("Main", "SceneMain");
    if (main == nullptr) return nullptr;
    for (auto* component :
         main->GetNode().GetComponentsInChildren<Engine::Component>(Engine::EFind::IncludeInactive)) {
        // A cross-cast: the interface is no base of Component, so only the object's runtime type
        // can tell.
        if (auto* hud = dynamic_cast<IBattleHud*>(component)) return hud;
    }
    return nullptr;
}

} // namespace Varnel
