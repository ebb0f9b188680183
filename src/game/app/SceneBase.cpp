#include "game/app/SceneBase.h"

#include "engine/services/AudioManager.h"
#include "engine/services/PlayerPrefs.h"

namespace Varnel {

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
