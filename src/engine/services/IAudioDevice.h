// What the audio manager needs from a platform: keep decoded sounds, play them, stop them, and a master
// volume. SDL_mixer implements it on desktops; the headless platform's silent device records the calls.
#pragma once

#include "engine/assets/AssetPayloads.h"

#include <string>

namespace Engine {

class IAudioDevice {
public:
    virtual ~IAudioDevice() = default;

    // Takes the clip under its name (replacing one of the same name). False when the device refuses it.
    virtual bool Load(const SoundClip& clip) = 0;
    // Starts a loaded sound at `volume` (0..1), repeating until stopped when `loop` is set.
    // Returns a voice id, or -1 when the sound is unknown or no voice is free.
    virtual int Play(const std::string& name, float volume, bool loop) = 0;
    virtual void Stop(int voice) = 0;
    virtual void StopAll() = 0;
    // Scales every voice, playing or started later; 0 silences all without stopping anything.
    virtual void SetMasterVolume(float volume) = 0;
};

} // namespace Engine
