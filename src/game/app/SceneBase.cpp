/*
 * Gives the scene drivers their common start step, which applies the stored sound setting, and a
 * per-frame step bound to the driver's lifetime.
 */
#include "game/app/SceneBase.h"

#include "engine/loop/Application.h"
#include "engine/object/Node.h"
#include "engine/services/AudioManager.h"
#include "engine/services/PlayerPrefs.h"

#include <memory>

namespace Varnel {

std::shared_ptr<void> SceneBase::AtEachFrameStart(std::function<bool()> step) {
    return Engine::Application::Current().AtEachFrameStart(
        [owner = Engine::ComponentRef<SceneBase>(this), step = std::move(step)] {
            // Returning true ends the step. The reference is tested first, so step never runs on a
            // driver that is gone.
            return owner.Get() == nullptr || step();
        });
}

void SceneBase::Start() {
    auto* audio = Engine::AudioManager::Current();
    if (audio == nullptr) return;
    auto* prefs = Engine::PlayerPrefs::Current();
    if (prefs == nullptr || !prefs->HasKey(kSoundPref)) {
        // On a first run sound is on, and that choice is stored so later starts find the key.
        if (prefs != nullptr) prefs->SetBool(kSoundPref, true);
        audio->Unmute();
    } else if (prefs->GetBool(kSoundPref, true)) {
        audio->Unmute();
    } else {
        audio->Mute();
    }
}

} // namespace Varnel
