// The game's own mixer feeding WebAudio: each clip converted once to 16-bit stereo at the output rate, a
// voice per channel, mixed when the browser asks for the next block. The output starts on the player's
// first touch or key (browsers allow sound only after one) and is suspended while the page is hidden.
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

class WebAudioDevice final : public IAudioDevice {
public:
    static constexpr int kChannels = 16;
    static constexpr int kRate = 44100;

    WebAudioDevice();
    ~WebAudioDevice() override;
    WebAudioDevice(const WebAudioDevice&) = delete;
    WebAudioDevice& operator=(const WebAudioDevice&) = delete;

    bool Load(const SoundClip& clip) override;
    std::unique_ptr<Prepared> Prepare(const SoundClip& clip) const override;
    bool Load(const SoundClip& clip, std::unique_ptr<Prepared> prepared) override;
    int Play(const std::string& name, float volume, bool loop) override;
    void Stop(int voice) override;
    void StopAll() override;
    void SetMasterVolume(float volume) override;

    // The page's visibility: a hidden page makes no sound.
    void SetHidden(bool hidden);
    // The next `frames` stereo frames of the mix; valid until the next call.
    const std::int16_t* Mix(int frames);

private:
    using Samples = std::shared_ptr<const std::vector<std::int16_t>>;
    std::map<std::string, Samples> _sounds;
    std::array<MixVoice, kChannels> _voices{};
    std::array<std::uint32_t, kChannels> _generation{};
    float _master = 1.0f;
    std::vector<std::int16_t> _block;
};

} // namespace Engine
