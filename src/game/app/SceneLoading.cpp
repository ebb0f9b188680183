#include "game/app/SceneLoading.h"

#include "engine/anim/Tween.h"
#include "engine/loop/Application.h"
#include "engine/object/Node.h"
#include "engine/scene/SceneManager.h"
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
    auto load =
        Engine::Application::Current().Scenes().LoadSceneAsync(sceneName, Engine::ELoadSceneMode::Single);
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
    const auto step = AtEachFrameStart([this, load, full, bar] {
        if (load->IsDone()) return true;
        if (_progress != nullptr && Engine::Time::Now() >= full) Tweens().Kill(bar, /*complete=*/true);
        const bool barFull = _progress == nullptr || _progress->NormalizedValue() >= 1.0f;
        if (load->Progress() < kHeldProgress || !barFull) return false;
        load->SetAllowSceneActivation(true);
        return true;
    });
    // Once the target is built, its pictures are drawn for one frame under the backdrop: the renderer
    // makes its own copies of them now, while the bar fills, instead of in the target's first frame.
    // Its screen-sized copies of the backdrops are kept only while drawn now and then, so those are made
    // halfway through the bar, a frame of their own.
    while (load->Progress() < kHeldProgress && !load->IsDone())
        co_await Core::NextFrame();
    if (sceneName == "SceneMain") {
        for (const bool backdrops : {false, true}) {
            const double due = backdrops ? full - kBarSeconds * 0.5 : 0.0;
            auto reached = [load, due] { return load->IsDone() || Engine::Time::Now() >= due; };
            co_await Core::Until(reached);
            if (load->IsDone()) break;
            Engine::Node* shown = ShowPicturesOnce(backdrops);
            if (shown == nullptr) continue;
            co_await Core::NextFrame();
            shown->SetActive(false);
        }
    }
    auto done = [load] { return load->IsDone(); };
    co_await Core::Until(done);
}

Engine::Node* SceneLoading::ShowPicturesOnce(bool backdrops) {
    GameServices* services = GameServices::Current();
    if (_prepare == nullptr || services == nullptr) return nullptr;
    Engine::Node& group =
        _prepare->CreateChild(backdrops ? "Backdrops" : "Pictures", Engine::ETransformKind::Rect);
    group.SetAnchorMin({0.0f, 0.0f});
    group.SetAnchorMax({1.0f, 1.0f});
    group.SetSizeDelta({0.0f, 0.0f});
    const auto show = [&group](Engine::Sprite sprite, bool fill) {
        Engine::Node& node = group.CreateChild("Picture", Engine::ETransformKind::Rect);
        if (fill) {
            node.SetAnchorMin({0.0f, 0.0f});
            node.SetAnchorMax({1.0f, 1.0f});
            node.SetSizeDelta({0.0f, 0.0f});
        } else {
            node.SetSizeDelta({sprite.source.width, sprite.source.height});
        }
        auto& view = node.AddComponent<Engine::ImageView>();
        view.SetSprite(std::move(sprite));
        view.SetRaycastTarget(false);
    };
    if (backdrops) {
        // As the main scene draws them, over the whole screen.
        for (const auto& backdrop : services->mainSceneBackdrops)
            show(backdrop, true);
    } else {
        for (const auto& picture : services->mainScenePictures) {
            Engine::Sprite sprite;
            sprite.image = picture;
            sprite.source = {0.0f, 0.0f, std::min(kPictureCorner, static_cast<float>(picture->Width())),
                             std::min(kPictureCorner, static_cast<float>(picture->Height()))};
            show(std::move(sprite), false);
        }
    }
    if (group.ChildCount() == 0) {
        group.SetActive(false);
        return nullptr;
    }
    return &group;
}

} // namespace Varnel
