/*
 * Keeps a table of sound names the device has accepted and turns requests by name into device
 * voices. Adding a sound hands the clip to the device first and records its loop flag only on
 * success, so playing looks names up here and reaches the device just for known ones. The loop
 * flag picks the path: effects are started and forgotten, while music occupies one tracked voice
 * that later music replaces.
 */
#include "engine/services/AudioManager.h"

#include "engine/assets/AssetPack.h"

#include <algorithm>

namespace Engine {

namespace {
AudioManager* gCurrent = nullptr;
}

AudioManager::AudioManager(IAudioDevice& device) : _device(device) {}

AudioManager::~AudioManager() {
    // Another manager may have been made current since, so the pointer is cleared only when it
    // still refers to this one.
    if (gCurrent == this) gCurrent = nullptr;
}

AudioManager* AudioManager::Current() {
    return gCurrent;
}
void AudioManager::MakeCurrent() {
    gCurrent = this;
}

bool AudioManager::AddSound(const std::shared_ptr<const SoundClip>& clip) {
    return AddSound(clip, nullptr);
}

bool AudioManager::AddSound(const std::shared_ptr<const SoundClip>& clip,
                            std::unique_ptr<IAudioDevice::Prepared> prepared) {
    if (!clip || clip->name.empty()) return false;
    if (!(prepared ? _device.Load(*clip, std::move(prepared)) : _device.Load(*clip))) return false;
    _sounds[clip->name] = clip->loop;
    return true;
}

int AudioManager::AddSounds(const AssetPack& pack, std::string& error) {
    int added = 0;
    for (const AssetEntry& entry : pack.Entries()) {
        if (entry.type != EAssetType::Sound) continue;
        const auto clip = pack.GetSound(entry.name);
        if (!clip) {
            // Written only while empty, so the first problem survives later ones; the caller
            // should pass an empty string in.
            if (error.empty()) error = clip.Error();
            continue;
        }
        if (AddSound(clip.Ptr())) {
            ++added;
        } else if (error.empty()) {
            error = "the audio device refused \"" + entry.name + "\"";
        }
    }
    return added;
}

bool AudioManager::HasSound(std::string_view name) const {
    return _sounds.find(name) != _sounds.end();
}

bool AudioManager::Play(std::string_view name, float volume) {
    const auto found = _sounds.find(name);
    if (found == _sounds.end()) return false;
    volume = std::clamp(volume, 0.0f, 1.0f);
    const bool music = found->second;
    if (!music) return _device.Play(found->first, volume, false) >= 0;
    // Asking again for the running music succeeds without restarting it or applying the new
    // volume.
    if (_music == name && _musicVoice >= 0) return true;
    if (_musicVoice >= 0) _device.Stop(_musicVoice);
    _musicVoice = _device.Play(found->first, volume, true);
    // A failed start leaves the name empty and the voice at -1, so the next request tries again.
    _music = _musicVoice >= 0 ? found->first : std::string();
    return _musicVoice >= 0;
}

void AudioManager::StopAll() {
    _device.StopAll();
    // Forgetting the name and voice lets the same music start afresh on the next Play.
    _music.clear();
    _musicVoice = -1;
}

void AudioManager::Mute() {
    _muted = true;
    _device.SetMasterVolume(0.0f);
}

void AudioManager::Unmute() {
    _muted = false;
    _device.SetMasterVolume(1.0f);
}

} // namespace Engine
