/*
 * Forwards requests from the game state to the engine services and screens that exist at the
 * moment of the call. Nothing is cached between calls, so each method looks its target up again
 * and quietly does nothing when the application, service, screen or node is absent.
 */
#include "game/app/GameShellImpl.h"

#include "engine/loop/Application.h"
#include "engine/object/Node.h"
#include "engine/services/AudioManager.h"
#include "engine/ui/UIElement.h"
#include "engine/ui/ViewManager.h"
#include "game/app/MainSceneParts.h"
#include "game/screens/ToastUI.h"
#include "game/screens/TutorialUI.h"

namespace Varnel {

namespace {

// Null when there is no application, no such element, or no Screen component found through the
// element's node, so callers must test the result.
template <typename Screen> Screen* FirstScreen(const char* name, const char* category) {
    Engine::Application* app = Engine::Application::TryCurrent();
    if (app == nullptr) return nullptr;
    Engine::UIElement* element = app->Views().FirstElement(name, category);
    return element != nullptr ? element->GetNode().GetComponent<Screen>() : nullptr;
}

} // namespace

void GameShellImpl::ShowElement(const std::string& name, const std::string& category, bool addToHistory,
                                bool instant) {
    if (auto* app = Engine::Application::TryCurrent())
        app->Views().Show(name, category, addToHistory, instant);
}

// The history flag is unnamed because hiding takes no account of it.
void GameShellImpl::HideElement(const std::string& name, const std::string& category, bool, bool instant) {
    if (auto* app = Engine::Application::TryCurrent()) app->Views().Hide(name, category, instant);
}

void GameShellImpl::PlaySound(const std::string& name, float volume) {
    if (auto* audio = Engine::AudioManager::Current()) audio->Play(name, volume);
}

void GameShellImpl::SetToastText(const std::string& msg) {
    if (auto* toast = FirstScreen<ToastUI>("Toast", "SceneMain")) toast->SetMessage(msg);
}

void GameShellImpl::SetTutorialState(ETutorial state) {
    if (auto* tutorial = FirstScreen<TutorialUI>(TutorialUI::kElement, TutorialUI::kCategory))
        tutorial->SetETutorial(state);
}

void GameShellImpl::SetPlayerUnitData(const std::shared_ptr<ItemTable::Data>& hero) {
    Engine::Application* app = Engine::Application::TryCurrent();
    const auto& binder = MainSceneParts::GetPlayerUnitBinder();
    // The binder is empty until one is registered. The hero pointer is passed on unchecked, so a
    // null one reaches the binder.
    if (app == nullptr || !binder) return;
    if (Engine::Node* player = app->FindWithTag("Player", Engine::EFind::IncludeInactive))
        binder(*player, hero);
}

} // namespace Varnel
