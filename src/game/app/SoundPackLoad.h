// The sound pack, decoded and converted for the audio device off the main thread at launch: the clips
// (the music above all) take tens of milliseconds, which the start scene's waits hide. The clips reach the
// audio manager on the main thread as soon as they are ready, and at the latest when something needs them
// (the main scene's music).
#pragma once

#include "core/MainThreadDispatcher.h"
#include "engine/services/IAudioDevice.h"

#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace Engine {
class AudioManager;
struct SoundClip;
} // namespace Engine

namespace Varnel {

class SoundPackLoad : public std::enable_shared_from_this<SoundPackLoad> {
public:
    // `audio` and `warnings` must outlive this object; problems with the clips are added to `warnings`.
    SoundPackLoad(Engine::AudioManager& audio, std::vector<std::string>& warnings)
        : _audio(audio), _warnings(warnings) {}
    ~SoundPackLoad();
    SoundPackLoad(const SoundPackLoad&) = delete;
    SoundPackLoad& operator=(const SoundPackLoad&) = delete;

    // Opens the pack (false with `error` when it cannot be read) and decodes its clips on a worker,
    // which posts Finish() to `dispatcher` when it is done. The dispatcher must outlive this object.
    bool Begin(const std::filesystem::path& packFile, Core::MainThreadDispatcher& dispatcher,
               std::string& error);
    // Main thread: waits for the decode if it is still going, then gives the clips to the audio manager
    // (once).
    void Finish();
    bool Finished() const { return _finished; }

private:
    struct Decoded {
        std::vector<std::shared_ptr<const Engine::SoundClip>> clips;
        std::vector<std::unique_ptr<Engine::IAudioDevice::Prepared>> prepared; // one per clip, may be null
        std::string error;
    };

    Engine::AudioManager& _audio;
    std::vector<std::string>& _warnings;
    std::future<Decoded> _decoding;
    bool _finished = false;
};

} // namespace Varnel
