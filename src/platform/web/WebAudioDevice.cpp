#include "platform/web/WebAudioDevice.h"

#include <algorithm>
#include <cmath>
#include <emscripten.h>

namespace Engine {

namespace {

WebAudioDevice* gAudio = nullptr;

// The JavaScript below is not C++ to format.
// clang-format off
// One output of our own mix: a script processor pulls blocks from the program. Made on the first touch
// or key, as browsers require.
EM_JS(void, fb_audio_install, (int rate), {
    const start = function () {
        if (Module.fbAudio) return;
        const Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) return;
        let context;
        try { context = new Context({sampleRate: rate}); } catch (e) { context = new Context(); }
        const node = context.createScriptProcessor(2048, 0, 2);
        node.onaudioprocess = function (event) {
            const left = event.outputBuffer.getChannelData(0);
            const right = event.outputBuffer.getChannelData(1);
            const frames = left.length;
            const at = Module._fb_web_mix(frames) >> 1;
            if (at === 0) { left.fill(0); right.fill(0); return; }
            for (let i = 0; i < frames; i++) {
                left[i] = HEAP16[at + 2 * i] / 32768;
                right[i] = HEAP16[at + 2 * i + 1] / 32768;
            }
        };
        node.connect(context.destination);
        Module.fbAudio = {context: context, node: node};
        if (document.hidden) context.suspend();
        window.floorbreaker && (window.floorbreaker.audio = context.state);
        context.onstatechange = function () { window.floorbreaker && (window.floorbreaker.audio = context.state); };
    };
    for (const type of ['touchend', 'mousedown', 'keydown']) window.addEventListener(type, start, {capture: true});
});

EM_JS(void, fb_audio_hidden, (int hidden), {
    const audio = Module.fbAudio;
    if (!audio) return;
    if (hidden) audio.context.suspend(); else audio.context.resume();
});
// clang-format on

// 16-bit stereo at kRate, linearly resampled.
std::shared_ptr<const std::vector<std::int16_t>> Convert(const SoundClip& clip) {
    if (clip.samples.empty() || clip.channels < 1 || clip.sampleRate < 1) return nullptr;
    const std::size_t inFrames = clip.samples.size() / static_cast<std::size_t>(clip.channels);
    if (inFrames == 0) return nullptr;
    const double step = static_cast<double>(clip.sampleRate) / WebAudioDevice::kRate;
    const auto outFrames = static_cast<std::size_t>(std::floor(static_cast<double>(inFrames) / step));
    auto out = std::make_shared<std::vector<std::int16_t>>(outFrames * 2);
    const auto sample = [&](std::size_t frame, int channel) {
        return static_cast<double>(
            clip.samples[frame * static_cast<std::size_t>(clip.channels) +
                         static_cast<std::size_t>(std::min(channel, clip.channels - 1))]);
    };
    for (std::size_t i = 0; i < outFrames; ++i) {
        const double at = static_cast<double>(i) * step;
        const auto a = static_cast<std::size_t>(at);
        const std::size_t b = std::min(a + 1, inFrames - 1);
        const double t = at - static_cast<double>(a);
        for (int c = 0; c < 2; ++c) {
            const double v = sample(a, c) * (1.0 - t) + sample(b, c) * t;
            (*out)[i * 2 + static_cast<std::size_t>(c)] =
                static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
        }
    }
    return out;
}

struct PreparedSamples final : IAudioDevice::Prepared {
    explicit PreparedSamples(std::shared_ptr<const std::vector<std::int16_t>> s) : samples(std::move(s)) {}
    std::shared_ptr<const std::vector<std::int16_t>> samples;
};

} // namespace

WebAudioDevice::WebAudioDevice() {
    gAudio = this;
    fb_audio_install(kRate);
}

WebAudioDevice::~WebAudioDevice() {
    if (gAudio == this) gAudio = nullptr;
}

bool WebAudioDevice::Load(const SoundClip& clip) {
    auto samples = Convert(clip);
    if (!samples) return false;
    _sounds[clip.name] = std::move(samples);
    return true;
}

std::unique_ptr<IAudioDevice::Prepared> WebAudioDevice::Prepare(const SoundClip& clip) const {
    auto samples = Convert(clip);
    if (!samples) return nullptr;
    return std::make_unique<PreparedSamples>(std::move(samples));
}

bool WebAudioDevice::Load(const SoundClip& clip, std::unique_ptr<Prepared> prepared) {
    auto* ready = dynamic_cast<PreparedSamples*>(prepared.get());
    if (!ready || !ready->samples) return Load(clip);
    auto& slot = _sounds[clip.name];
    for (MixVoice& voice : _voices)
        if (slot && voice.samples == slot) voice.samples.reset();
    slot = std::move(ready->samples);
    return true;
}

int WebAudioDevice::Play(const std::string& name, float volume, bool loop) {
    const auto found = _sounds.find(name);
    if (found == _sounds.end()) return -1;
    const auto free =
        std::find_if(_voices.begin(), _voices.end(), [](const MixVoice& v) { return !v.samples; });
    if (free == _voices.end()) return -1;
    *free = MixVoice{found->second, 0, loop, std::clamp(volume, 0.0f, 1.0f)};
    const int channel = static_cast<int>(free - _voices.begin());
    const std::uint32_t generation = ++_generation[static_cast<std::size_t>(channel)] & 0xFFFFFFu;
    return static_cast<int>((generation << 7) | static_cast<std::uint32_t>(channel));
}

void WebAudioDevice::Stop(int voice) {
    if (voice < 0) return;
    const int channel = voice & 0x7F;
    const std::uint32_t generation = static_cast<std::uint32_t>(voice) >> 7;
    if (channel >= kChannels || (_generation[static_cast<std::size_t>(channel)] & 0xFFFFFFu) != generation)
        return;
    _voices[static_cast<std::size_t>(channel)].samples.reset();
}

void WebAudioDevice::StopAll() {
    for (MixVoice& voice : _voices)
        voice.samples.reset();
}

void WebAudioDevice::SetMasterVolume(float volume) {
    _master = std::clamp(volume, 0.0f, 1.0f);
}

void WebAudioDevice::SetHidden(bool hidden) {
    fb_audio_hidden(hidden ? 1 : 0);
}

const std::int16_t* WebAudioDevice::Mix(int frames) {
    if (frames <= 0) return nullptr;
    _block.assign(static_cast<std::size_t>(frames) * 2, 0);
    MixVoices(_voices, _master, _block);
    return _block.data();
}

} // namespace Engine

extern "C" EMSCRIPTEN_KEEPALIVE const std::int16_t* fb_web_mix(int frames) {
    return Engine::gAudio ? Engine::gAudio->Mix(frames) : nullptr;
}
