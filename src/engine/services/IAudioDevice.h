// What the audio manager needs from a platform: keep decoded sounds, play them, stop them, and a master
// volume. SdlAudioDevice implements it over SDL's audio; the headless platform's silent device records the
// calls.
#pragma once

#include "engine/assets/AssetPayloads.h"

#include <memory>
#include <string>

namespace Engine {

class IAudioDevice {
public:
    virtual ~IAudioDevice() = default;

    // Takes the clip under its name (replacing one of the same name). False when the device refuses it.
    virtual bool Load(const SoundClip& clip) = 0;
    // A clip already turned into what the device keeps (its own format), which Load then only installs.
    struct Prepared {
        virtual ~Prepared() = default;
    };
    // The slow part of Load (conversion), safe on any thread: a long clip costs tens of milliseconds,
    // which a loading thread can take instead of a frame. Null when the device has nothing to prepare.
    virtual std::unique_ptr<Prepared> Prepare(const SoundClip&) const { return nullptr; }
    // Load with what Prepare gave for this clip (null: as Load).
    virtual bool Load(const SoundClip& clip, std::unique_ptr<Prepared> prepared) {
        (void)prepared;
        return Load(clip);
    }
    // Starts a loaded sound at `volume` (0..1), repeating until stopped when `loop` is set.
    // Returns a voice id, or -1 when the sound is unknown or no voice is free.
    virtual int Play(const std::string& name, float volume, bool loop) = 0;
    virtual void Stop(int voice) = 0;
    virtual void StopAll() = 0;
    // Scales every voice, playing or started later; 0 silences all without stopping anything.
    virtual void SetMasterVolume(float volume) = 0;
};

} // namespace Engine
