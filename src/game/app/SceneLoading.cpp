#include "game/app/SceneLoading.h"

#include "engine/anim/Tween.h"
#include "engine/loop/Application.h"
#include "engine/scene/SceneManager.h"
#include "engine/object/Node.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Slider.h"
#include "game/app/GameServices.h"
#include "game/state/GameDocument.h"

namespace Varnel {

namespace {

constexpr float kHeldProgress = 0.89f;
// A corner of each picture is enough: the renderer makes its copy of the whole picture either way.
constexpr float kPictureCorner = 64.0f;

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
    // Once the target is built, its pictures are drawn for one frame under the backdrop: the renderer
    // makes its own copies of them now, while the bar fills, instead of in the target's first frame.
    while (load->Progress() < kHeldProgress && !load->IsDone())
        co_await Core::NextFrame();
    if (sceneName == "SceneMain" && !load->IsDone() && ShowPicturesOnce()) {
        co_await Core::NextFrame();
        _prepare->SetActive(false);
    }
    auto done = [load] { return load->IsDone(); };
    co_await Core::Until(done);
}

bool SceneLoading::ShowPicturesOnce() {
    GameServices* services = GameServices::Current();
    if (_prepare == nullptr || services == nullptr || services->mainScenePictures.empty()) return false;
    for (const auto& picture : services->mainScenePictures) {
        Engine::Sprite sprite;
        sprite.image = picture;
        sprite.source = {0.0f, 0.0f, std::min(kPictureCorner, static_cast<float>(picture->Width())),
                         std::min(kPictureCorner, static_cast<float>(picture->Height()))};
        Engine::Node& node = _prepare->CreateChild("Picture", Engine::ETransformKind::Rect);
        node.SetSizeDelta({sprite.source.width, sprite.source.height});
        auto& view = node.AddComponent<Engine::ImageView>();
        view.SetSprite(std::move(sprite));
        view.SetRaycastTarget(false);
    }
    _prepare->SetActive(true);
    return true;
}

} // namespace Varnel
