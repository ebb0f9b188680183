#include "game/app/SceneLoading.h"

#include "engine/anim/Tween.h"
#include "engine/loop/Application.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Slider.h"
#include "game/state/GameDocument.h"

namespace Varnel {

namespace {

constexpr float kHeldProgress = 0.89f;

} // namespace

void SceneLoading::Start() {
    SceneBase::Start();
    StartRoutine(LoadScene(GameDocument::Instance()._currentSceneName));
}

Core::Routine SceneLoading::LoadScene(std::string sceneName) {
    auto load = Engine::Application::Current().Scenes().LoadSceneAsync(sceneName, Engine::ELoadSceneMode::Single);
    load->SetAllowSceneActivation(false);
    const double started = Engine::Time::Now();
    if (_progress != nullptr) {
        _progress->SetValue(0.0f);
        Tweens().SliderValue(*_progress, 1.0f, kBarSeconds);
    }
    while (!load->IsDone()) {
        // "Full" is at least 1, so a bar whose last step lands a hair short can never hold the switch.
        // Routines run before tweens: once the second is up, the tween fills the bar later this very
        // frame, and the frame is drawn with it full before the switch.
        const bool barFull = _progress == nullptr || _progress->NormalizedValue() >= 1.0f ||
                             Engine::Time::Now() - started >= kBarSeconds - 1e-6;
        if (load->Progress() >= kHeldProgress && barFull) load->SetAllowSceneActivation(true);
        co_await Core::NextFrame();
    }
}

} // namespace Varnel
