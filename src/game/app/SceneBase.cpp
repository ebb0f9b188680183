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
void PostFrameStep(Engine::ComponentRef<SceneBase> owner, std::shared_ptr<std::function<bool()>> step) {
    Engine::Application::Current().Dispatcher().Post([owner, step] {
        if (owner.Get() == nullptr) return;
        if (!(*step)()) PostFrameStep(owner, step);
    });
}

} // namespace

void SceneBase::AtEachFrameStart(std::function<bool()> step) {
    PostFrameStep(Engine::ComponentRef<SceneBase>(this), std::make_shared<std::function<bool()>>(std::move(step)));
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
