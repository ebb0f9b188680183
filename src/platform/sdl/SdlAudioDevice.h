// The audio device over SDL_mixer: one chunk per sound, a voice per mixer channel.
#pragma once

#include "engine/services/IAudioDevice.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace Engine {

class SdlAudioDevice final : public IAudioDevice {
public:
    // Opens the mixer; with no sound device SDL's dummy driver is used, so sounds still "play".
    // Null with `error` set when even that fails.
    static std::unique_ptr<SdlAudioDevice> Open(std::string& error);
    ~SdlAudioDevice() override;

    bool Load(const SoundClip& clip) override;
    // The clip converted to the mixer's format (SDL_mixer's load, which touches no playing state).
    std::unique_ptr<Prepared> Prepare(const SoundClip& clip) const override;
    bool Load(const SoundClip& clip, std::unique_ptr<Prepared> prepared) override;
    int Play(const std::string& name, float volume, bool loop) override;
    void Stop(int voice) override;
    void StopAll() override;
    void SetMasterVolume(float volume) override;

    bool UsesDummyDriver() const { return _dummy; }

private:
    SdlAudioDevice() = default;
    void Install(const std::string& name, Mix_Chunk* chunk);

    std::map<std::string, Mix_Chunk*> _chunks;
    std::vector<std::uint32_t> _generation; // per channel, so a stale voice id stops nothing
    bool _dummy = false;
};

} // namespace Engine
