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
    const double full = Engine::Time::Now() + kBarSeconds - kFrameClockSlack;
    Engine::TweenId bar{};
    if (_progress != nullptr) {
        _progress->SetValue(0.0f);
        bar = Tweens().SliderValue(*_progress, 1.0f, kBarSeconds);
    }
    // Checked as each frame starts, before its scene activations, so the target comes in the frame the
    // second is up. Tweens step late in a frame: once the second is up the bar is set full here (the
    // tween would fill it later that frame, or a frame later on a wall-clock frame a hair early).
    // "Full" is at least 1.
    AtEachFrameStart([this, load, full, bar] {
        if (load->IsDone()) return true;
        if (_progress != nullptr && Engine::Time::Now() >= full) Tweens().Kill(bar, /*complete=*/true);
        const bool barFull = _progress == nullptr || _progress->NormalizedValue() >= 1.0f;
        if (load->Progress() < kHeldProgress || !barFull) return false;
        load->SetAllowSceneActivation(true);
        return true;
    });
    auto done = [load] { return load->IsDone(); };
    co_await Core::Until(done);
}

} // namespace Varnel
