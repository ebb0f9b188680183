#include "platform/sdl/SdlAudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace Engine {

namespace {

constexpr int kChannels = 16;

// A WAV image of the clip, which SDL_mixer converts to the device's format on load.
std::vector<std::uint8_t> WavBytes(const SoundClip& clip) {
    std::vector<std::uint8_t> out;
    const std::uint32_t dataSize = static_cast<std::uint32_t>(clip.samples.size() * 2);
    out.reserve(44 + dataSize);
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put(36 + dataSize, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(1, 2); // PCM
    put(static_cast<std::uint32_t>(clip.channels), 2);
    put(static_cast<std::uint32_t>(clip.sampleRate), 4);
    put(static_cast<std::uint32_t>(clip.sampleRate * clip.channels * 2), 4);
    put(static_cast<std::uint32_t>(clip.channels * 2), 2);
    put(16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put(dataSize, 4);
    for (std::int16_t sample : clip.samples)
        put(static_cast<std::uint16_t>(sample), 2);
    return out;
}

bool OpenMixer() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0) return true;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
}

} // namespace

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(std::string& error) {
    auto device = std::unique_ptr<SdlAudioDevice>(new SdlAudioDevice());
    bool opened = OpenMixer();
    if (!opened && !std::getenv("SDL_AUDIODRIVER")) {
        // No sound card (a server, CI): the dummy driver consumes the sound in silence.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        opened = OpenMixer();
        device->_dummy = opened;
    }
    if (!opened) {
        error = std::string("cannot open audio: ") + Mix_GetError();
        return nullptr;
    }
    if (const char* driver = SDL_GetCurrentAudioDriver(); driver && std::string(driver) == "dummy")
        device->_dummy = true;
    Mix_AllocateChannels(kChannels);
    device->_generation.assign(kChannels, 0);
    return device;
}

SdlAudioDevice::~SdlAudioDevice() {
    Mix_HaltChannel(-1);
    for (auto& [name, chunk] : _chunks)
        Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

namespace {

struct PreparedChunk final : IAudioDevice::Prepared {
    explicit PreparedChunk(Mix_Chunk* c) : chunk(c) {}
    ~PreparedChunk() override {
        if (chunk) Mix_FreeChunk(chunk);
    }
    PreparedChunk(const PreparedChunk&) = delete;
    PreparedChunk& operator=(const PreparedChunk&) = delete;
    Mix_Chunk* chunk;
};

Mix_Chunk* Convert(const SoundClip& clip) {
    if (clip.samples.empty() || clip.channels < 1) return nullptr;
    const std::vector<std::uint8_t> wav = WavBytes(clip);
    SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
    return rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
}

} // namespace

bool SdlAudioDevice::Load(const SoundClip& clip) {
    Mix_Chunk* chunk = Convert(clip);
    if (!chunk) return false;
    Install(clip.name, chunk);
    return true;
}

std::unique_ptr<IAudioDevice::Prepared> SdlAudioDevice::Prepare(const SoundClip& clip) const {
    Mix_Chunk* chunk = Convert(clip);
    if (!chunk) return nullptr;
    return std::make_unique<PreparedChunk>(chunk);
}

bool SdlAudioDevice::Load(const SoundClip& clip, std::unique_ptr<Prepared> prepared) {
    auto* ready = dynamic_cast<PreparedChunk*>(prepared.get());
    if (!ready || !ready->chunk) return Load(clip);
    Install(clip.name, std::exchange(ready->chunk, nullptr));
    return true;
}

void SdlAudioDevice::Install(const std::string& name, Mix_Chunk* chunk) {
    if (auto found = _chunks.find(name); found != _chunks.end()) {
        for (int channel = 0; channel < kChannels; ++channel) {
            if (Mix_GetChunk(channel) == found->second) Mix_HaltChannel(channel);
        }
        Mix_FreeChunk(found->second);
        found->second = chunk;
    } else {
        _chunks.emplace(name, chunk);
    }
}

int SdlAudioDevice::Play(const std::string& name, float volume, bool loop) {
    const auto found = _chunks.find(name);
    if (found == _chunks.end()) return -1;
    const int channel = Mix_PlayChannel(-1, found->second, loop ? -1 : 0);
    if (channel < 0 || channel >= kChannels) return -1;
    Mix_Volume(channel, static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    const std::uint32_t generation = ++_generation[static_cast<std::size_t>(channel)] & 0xFFFFFFu;
    return static_cast<int>((generation << 7) | static_cast<std::uint32_t>(channel));
}

void SdlAudioDevice::Stop(int voice) {
    if (voice < 0) return;
    const int channel = voice & 0x7F;
    const std::uint32_t generation = static_cast<std::uint32_t>(voice) >> 7;
    if (channel >= kChannels || (_generation[static_cast<std::size_t>(channel)] & 0xFFFFFFu) != generation)
        return;
    Mix_HaltChannel(channel);
}

void SdlAudioDevice::StopAll() {
    Mix_HaltChannel(-1);
}

void SdlAudioDevice::SetMasterVolume(float volume) {
    Mix_MasterVolume(static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
}

} // namespace Engine
