/*
 * Changes scenes by way of the loading scene, which is loaded additively and held back until it is
 * ready. PrepareSceneLoading may start that load early; SceneLoad records the scene names and
 * starts the routine that takes over the prepared load, or begins one, and then lets it activate.
 */
#include "game/app/SceneController.h"

#include "engine/loop/Application.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/ViewManager.h"
#include "game/state/GameDocument.h"

namespace Varnel::Util::SceneController {

namespace {

// A held load reports 0.9; a little below it so float rounding cannot hold the switch back.
constexpr float kHeldProgress = 0.89f;

} // namespace

void SceneController::Awake() {
    Subscriptions() += Engine::Application::Current().OnApplicationQuit([] { SetAppIsClosing(true); });
}

void SceneController::SceneLoad(std::string previousScene, std::string currentScene) {
    Engine::Views().ClearNavigationHistory();
    auto& document = GameDocument::Instance();
    // Both names are stored before the routine starts, so they are in place by the time the
    // loading scene becomes active.
    document._previousSceneName = std::move(previousScene);
    document._currentSceneName = std::move(currentScene);
    StartRoutine(LoadSceneLoading());
}

void SceneController::PrepareSceneLoading() {
    // A second call keeps the load already waiting instead of starting another loading scene.
    if (_prepared) return;
    _prepared = Engine::Application::Current().Scenes().LoadSceneAsync(kLoadingScene,
                                                                       Engine::ELoadSceneMode::Additive);
    _prepared->SetAllowSceneActivation(false);
}

Core::Routine SceneController::LoadSceneLoading() {
    // Taking the load out of _prepared leaves it empty, so a later PrepareSceneLoading can start a
    // new one.
    std::shared_ptr<Engine::AsyncOperation> load = std::move(_prepared);
    _prepared.reset();
    if (!load) {
        load = Engine::Application::Current().Scenes().LoadSceneAsync(kLoadingScene,
                                                                      Engine::ELoadSceneMode::Additive);
        load->SetAllowSceneActivation(false);
    }
    // Ends on either test: a held load stops short of done, while a load that is already done
    // needs no waiting.
    while (load->Progress() < kHeldProgress && !load->IsDone())
        co_await Core::NextFrame();
    // Garbage collection has no counterpart here; activation shows the loading scene over this one.
    load->SetAllowSceneActivation(true);
}

} // namespace Varnel::Util::SceneController
