// The audio device over SDL's audio: each clip converted once to the device's format, a voice per
// channel, mixed in SDL's callback.
#pragma once

#include "engine/services/IAudioDevice.h"
#include "platform/raster/VoiceMixer.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class SdlAudioDevice final : public IAudioDevice {
public:
    static constexpr int kChannels = 16;

    // Opens the device; with no sound device SDL's dummy driver is used, so sounds still "play".
    // Null with `error` set when even that fails.
    static std::unique_ptr<SdlAudioDevice> Open(std::string& error);
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    bool Load(const SoundClip& clip) override;
    // The clip converted to the device's format, which touches no playing state.
    std::unique_ptr<Prepared> Prepare(const SoundClip& clip) const override;
    bool Load(const SoundClip& clip, std::unique_ptr<Prepared> prepared) override;
    int Play(const std::string& name, float volume, bool loop) override;
    void Stop(int voice) override;
    void StopAll() override;
    void SetMasterVolume(float volume) override;

    bool UsesDummyDriver() const { return _dummy; }

private:
    using Samples = std::shared_ptr<const std::vector<std::int16_t>>;
    SdlAudioDevice() = default;
    bool OpenDevice();
    void Install(const std::string& name, Samples samples);
    static void Fill(void* self, std::uint8_t* stream, int bytes);

    std::uint32_t _device = 0; // SDL_AudioDeviceID
    std::map<std::string, Samples> _sounds;
    // Read and written by the callback: changed only under the device's lock.
    std::array<MixVoice, kChannels> _voices{};
    float _master = 1.0f;
    std::array<std::uint32_t, kChannels> _generation{}; // per channel, so a stale voice id stops nothing
    bool _dummy = false;
};

} // namespace Engine
