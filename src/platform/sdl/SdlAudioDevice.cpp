/*
 * Plays named sounds through one SDL output device. A clip is converted to the device's format,
 * either directly in Load or ahead of time by Prepare, and Install stores the result under the
 * clip's name. Play attaches stored samples to a free voice and returns an id, which Stop checks
 * before silencing that voice. SDL calls Fill on its own audio thread to mix the voices, so voices
 * and master volume are changed under the device lock.
 */
#include "platform/sdl/SdlAudioDevice.h"

#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <span>
#include <utility>

namespace Engine {

namespace {

constexpr int kRate = 44100;
constexpr int kOutputChannels = 2;

// What the callback holds off the main thread while it runs; every change to the voices goes through it.
class DeviceLock {
public:
    explicit DeviceLock(SDL_AudioDeviceID device) : _device(device) { SDL_LockAudioDevice(_device); }
    ~DeviceLock() { SDL_UnlockAudioDevice(_device); }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID _device;
};

// The clip as the device plays it: 16-bit stereo at the device's rate. Null for an empty clip or one SDL
// cannot convert.
std::shared_ptr<const std::vector<std::int16_t>> Convert(const SoundClip& clip) {
    if (clip.samples.empty() || clip.channels < 1 || clip.sampleRate < 1) return nullptr;
    SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(clip.channels),
                                                 clip.sampleRate, AUDIO_S16SYS, kOutputChannels, kRate);
    if (stream == nullptr) return nullptr;
    auto out = std::make_shared<std::vector<std::int16_t>>();
    const int bytes = static_cast<int>(clip.samples.size() * sizeof(std::int16_t));
    // Flushing pushes out the tail that the resampler holds back while waiting for more input;
    // without it the end of a clip could be missing.
    if (SDL_AudioStreamPut(stream, clip.samples.data(), bytes) == 0 && SDL_AudioStreamFlush(stream) == 0) {
        const int available = SDL_AudioStreamAvailable(stream);
        out->resize(static_cast<std::size_t>(available) / sizeof(std::int16_t));
        const int got = SDL_AudioStreamGet(stream, out->data(), available);
        // The read can return fewer bytes than announced, or -1 on error, so the buffer is cut to
        // what arrived. An empty result becomes null below.
        out->resize(got > 0 ? static_cast<std::size_t>(got) / sizeof(std::int16_t) : 0);
    }
    SDL_FreeAudioStream(stream);
    if (out->empty()) return nullptr;
    return out;
}

struct PreparedSamples final : IAudioDevice::Prepared {
    explicit PreparedSamples(std::shared_ptr<const std::vector<std::int16_t>> s) : samples(std::move(s)) {}
    std::shared_ptr<const std::vector<std::int16_t>> samples;
};

} // namespace

bool SdlAudioDevice::OpenDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = kOutputChannels;
    // Counted in stereo frames: 1024 / 44100 is about 23 ms of sound per callback.
    want.samples = 1024;
    want.callback = &SdlAudioDevice::Fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the card takes, so the mix is always this format.
    _device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (_device == 0) {
        // Undoes the init above, so that a failed attempt leaves nothing open and the destructor
        // can return early when there is no device.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // SDL opens a device paused; the callback starts running only from here.
    SDL_PauseAudioDevice(_device, 0);
    return true;
}

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(std::string& error) {
    auto device = std::unique_ptr<SdlAudioDevice>(new SdlAudioDevice());
    bool opened = device->OpenDevice();
    // A driver already chosen in the environment is respected. The failed attempt left the audio
    // subsystem shut, so the second one reads the variable afresh.
    if (!opened && !std::getenv("SDL_AUDIODRIVER")) {
        // No sound card (a server, CI): the dummy driver consumes the sound in silence.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        opened = device->OpenDevice();
        device->_dummy = opened;
    }
    if (!opened) {
        error = std::string("cannot open audio: ") + SDL_GetError();
        return nullptr;
    }
    if (const char* driver = SDL_GetCurrentAudioDriver(); driver && std::string(driver) == "dummy")
        device->_dummy = true;
    return device;
}

SdlAudioDevice::~SdlAudioDevice() {
    if (_device == 0) return;
    // Closing waits for a running callback, which reads the voices.
    SDL_CloseAudioDevice(_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::Fill(void* self, std::uint8_t* stream, int bytes) {
    auto& device = *static_cast<SdlAudioDevice*>(self);
    // The length counts single samples of both channels: 4096 bytes are 2048 values, or 1024
    // stereo frames. SDL holds the device lock during the callback, so none is taken here.
    std::span<std::int16_t> out(reinterpret_cast<std::int16_t*>(stream),
                                static_cast<std::size_t>(bytes) / sizeof(std::int16_t));
    MixVoices(device._voices, device._master, out);
}

bool SdlAudioDevice::Load(const SoundClip& clip) {
    auto samples = Convert(clip);
    if (!samples) return false;
    Install(clip.name, std::move(samples));
    return true;
}

std::unique_ptr<IAudioDevice::Prepared> SdlAudioDevice::Prepare(const SoundClip& clip) const {
    auto samples = Convert(clip);
    if (!samples) return nullptr;
    return std::make_unique<PreparedSamples>(std::move(samples));
}

bool SdlAudioDevice::Load(const SoundClip& clip, std::unique_ptr<Prepared> prepared) {
    auto* ready = dynamic_cast<PreparedSamples*>(prepared.get());
    // Falls back to converting now when nothing was prepared or the object is not one of ours; the
    // cast of a null pointer is null too.
    if (!ready || !ready->samples) return Load(clip);
    Install(clip.name, std::move(ready->samples));
    return true;
}

// Replaces or adds a sound. Voices still playing the old samples are cut off, and `old` outlives
// the lock's scope so that freeing a large buffer never holds up the callback.
void SdlAudioDevice::Install(const std::string& name, Samples samples) {
    Samples old;
    {
        const DeviceLock lock(_device);
        auto& slot = _sounds[name];
        if (slot) {
            for (MixVoice& voice : _voices) {
                if (voice.samples == slot) voice.samples.reset();
            }
        }
        old = std::exchange(slot, std::move(samples));
    }
    // The old samples go here, on this thread, once no voice holds them.
}

// Returns -1 for an unknown name or when all voices are busy; no playing sound is pushed out.
int SdlAudioDevice::Play(const std::string& name, float volume, bool loop) {
    const auto found = _sounds.find(name);
    if (found == _sounds.end()) return -1;
    int channel = -1;
    {
        const DeviceLock lock(_device);
        const auto free =
            std::find_if(_voices.begin(), _voices.end(), [](const MixVoice& v) { return !v.samples; });
        if (free == _voices.end()) return -1;
        *free = MixVoice{found->second, 0, loop, std::clamp(volume, 0.0f, 1.0f)};
        channel = static_cast<int>(free - _voices.begin());
    }
    // The id holds the channel in its low 7 bits and 24 bits of generation above, 31 bits in all,
    // so it is never negative. Channel 3 on its first use gives (1 << 7) | 3 = 131, on its second
    // 259.
    const std::uint32_t generation = ++_generation[static_cast<std::size_t>(channel)] & 0xFFFFFFu;
    return static_cast<int>((generation << 7) | static_cast<std::uint32_t>(channel));
}

void SdlAudioDevice::Stop(int voice) {
    if (voice < 0) return;
    // 131 splits back into channel 3 and generation 1. Seven bits reach 127, hence the range check
    // before indexing; once the channel has been reused the generations differ and the newer sound
    // plays on.
    const int channel = voice & 0x7F;
    const std::uint32_t generation = static_cast<std::uint32_t>(voice) >> 7;
    if (channel >= kChannels || (_generation[static_cast<std::size_t>(channel)] & 0xFFFFFFu) != generation)
        return;
    const DeviceLock lock(_device);
    _voices[static_cast<std::size_t>(channel)].samples.reset();
}

void SdlAudioDevice::StopAll() {
    const DeviceLock lock(_device);
    for (MixVoice& voice : _voices)
        voice.samples.reset();
}

void SdlAudioDevice::SetMasterVolume(float volume) {
    const DeviceLock lock(_device);
    _master = std::clamp(volume, 0.0f, 1.0f);
}

} // namespace Engine
