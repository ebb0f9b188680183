/*
 * Accepts clips and play requests without producing sound, keeping a log of accepted plays and a
 * map of looping voices. Loading must come first, since Play refuses unknown names.
 */
#include "engine/services/SilentAudioDevice.h"

namespace Engine {

bool SilentAudioDevice::Load(const SoundClip& clip) {
    if (clip.samples.empty() || clip.channels < 1) return false;
    _loaded[clip.name] = clip.Seconds();
    return true;
}

int SilentAudioDevice::Play(const std::string& name, float volume, bool loop) {
    if (!_loaded.contains(name)) return -1;
    _plays.push_back({name, volume, loop});
    const int voice = _nextVoice++;
    // One-shots get a voice id but no entry here, so stopping one has no effect.
    if (loop) _looping[voice] = name;
    return voice;
}

void SilentAudioDevice::Stop(int voice) {
    _looping.erase(voice);
}

void SilentAudioDevice::StopAll() {
    _looping.clear();
}

std::vector<std::string> SilentAudioDevice::Looping() const {
    std::vector<std::string> names;
    for (const auto& [voice, name] : _looping)
        names.push_back(name);
    return names;
}

} // namespace Engine
