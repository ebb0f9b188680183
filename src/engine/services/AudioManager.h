// Sounds by name: effects play once; a clip marked as music loops, and a new piece of music replaces the
// one playing. Muting silences everything (music keeps its place, so unmuting resumes it).
#pragma once

#include "engine/services/IAudioDevice.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace Engine {

class AssetPack;

class AudioManager {
public:
    explicit AudioManager(IAudioDevice& device);
    ~AudioManager();
    AudioManager(const AudioManager&) = delete;
    AudioManager& operator=(const AudioManager&) = delete;

    bool AddSound(const std::shared_ptr<const SoundClip>& clip);
    // With what the device prepared for the clip on another thread (IAudioDevice::Prepare).
    bool AddSound(const std::shared_ptr<const SoundClip>& clip,
                  std::unique_ptr<IAudioDevice::Prepared> prepared);
    // For preparing clips off the main thread; only Prepare may be called there.
    const IAudioDevice& Device() const { return _device; }
    // Adds every sound of the pack; returns how many were added. Damaged ones are skipped, and the
    // first problem is left in `error`.
    int AddSounds(const AssetPack& pack, std::string& error);
    bool HasSound(std::string_view name) const;

    // False when no sound has that name. Playing the music that already plays leaves it running.
    bool Play(std::string_view name, float volume = 1.0f);
    void StopAll();
    void Mute();
    void Unmute();
    bool IsMuted() const { return _muted; }
    // Name of the music playing (muted or not), empty when none.
    const std::string& CurrentMusic() const { return _music; }

    // The audio manager the game uses, null when there is none (sound is then skipped).
    static AudioManager* Current();
    void MakeCurrent();

private:
    IAudioDevice& _device;
    std::map<std::string, bool, std::less<>> _sounds; // name -> loops
    std::string _music;
    int _musicVoice = -1;
    bool _muted = false;
};

} // namespace Engine
