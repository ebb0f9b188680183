// The sum of the voices that play, as the audio device's callback hands it to the sound card: 16-bit
// samples, interleaved in the device's channel count, each voice scaled by its volume and all by the
// master volume, clipped rather than wrapped.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Engine {

struct MixVoice {
    // Interleaved in the output's channel count; null while the voice is free.
    std::shared_ptr<const std::vector<std::int16_t>> samples;
    std::size_t at = 0; // the next sample
    bool loop = false;
    float volume = 1.0f;
};

// Fills `out` with the mix. A voice that reaches its end without looping is freed (its samples let go);
// a looping one starts again from its first sample.
void MixVoices(std::span<MixVoice> voices, float master, std::span<std::int16_t> out);

} // namespace Engine
