#include "game/app/SceneBase.h"

#include "engine/loop/Application.h"
#include "engine/object/Node.h"
#include "engine/services/AudioManager.h"
#include "engine/services/PlayerPrefs.h"

#include <memory>

namespace Varnel {

namespace {

// The main-thread queue runs first in a frame, and what is posted while it runs waits for the next
// frame: posting the step again from itself runs it once a frame.
void PostFrameStep(Engine::ComponentRef<SceneBase> owner, std::weak_ptr<std::function<bool()>> step) {
    Engine::Application::Current().Dispatcher().Post([owner, step] {
        const auto live = step.lock();
        if (owner.Get() == nullptr || !live) return;
        if (!(*live)()) PostFrameStep(owner, step);
    });
}

} // namespace

std::shared_ptr<void> SceneBase::AtEachFrameStart(std::function<bool()> step) {
    auto held = std::make_shared<std::function<bool()>>(std::move(step));
    PostFrameStep(Engine::ComponentRef<SceneBase>(this), held);
    return held;
}

void SceneBase::Start() {
    auto* audio = Engine::AudioManager::Current();
    if (audio == nullptr) return;
    auto* prefs = Engine::PlayerPrefs::Current();
    if (prefs == nullptr || !prefs->HasKey(kSoundPref)) {
        if (prefs != nullptr) prefs->SetBool(kSoundPref, true);
        audio->Unmute();
    } else if (prefs->GetBool(kSoundPref, true)) {
        audio->Unmute();
    } else {
        audio->Mute();
    }
}

} // namespace Varnel
