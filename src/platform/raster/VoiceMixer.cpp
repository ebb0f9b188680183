#include "platform/raster/VoiceMixer.h"

#include <algorithm>

namespace Engine {

void MixVoices(std::span<MixVoice> voices, float master, std::span<std::int16_t> out) {
    // Summed in 32 bits with the gains in 1/65536ths: a voice at full volume adds its samples exactly.
    thread_local std::vector<std::int32_t> sum;
    sum.assign(out.size(), 0);
    for (MixVoice& voice : voices) {
        if (!voice.samples) continue;
        const std::vector<std::int16_t>& samples = *voice.samples;
        const auto gain = static_cast<std::int32_t>(std::clamp(voice.volume * master, 0.0f, 1.0f) * 65536.0f);
        std::size_t written = 0;
        while (written < out.size()) {
            if (voice.at >= samples.size()) {
                if (!voice.loop || samples.empty()) {
                    voice.samples.reset();
                    break;
                }
                voice.at = 0;
            }
            const std::size_t run = std::min(out.size() - written, samples.size() - voice.at);
            if (gain > 0) {
                for (std::size_t i = 0; i < run; ++i)
                    sum[written + i] += (static_cast<std::int32_t>(samples[voice.at + i]) * gain) >> 16;
            }
            written += run;
            voice.at += run;
        }
        // A one-shot that ended exactly at the buffer's end is free now, not one callback later.
        if (voice.samples && !voice.loop && voice.at >= samples.size()) voice.samples.reset();
    }
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::int16_t>(std::clamp(sum[i], -32768, 32767));
}

} // namespace Engine
