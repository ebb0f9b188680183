// An audio device that plays nothing and remembers what it was asked: the headless platform's sound,
// the fallback when no mixer can be opened, and what tests read to see what "played".
#pragma once

#include "engine/services/IAudioDevice.h"

#include <map>
#include <string>
#include <vector>

namespace Engine {

class SilentAudioDevice final : public IAudioDevice {
public:
    struct PlayCall {
        std::string name;
        float volume;
        bool loop;
    };

    bool Load(const SoundClip& clip) override;
    int Play(const std::string& name, float volume, bool loop) override;
    void Stop(int voice) override;
    void StopAll() override;
    void SetMasterVolume(float volume) override { _masterVolume = volume; }

    // Every accepted Play, oldest first.
    const std::vector<PlayCall>& Plays() const { return _plays; }
    // Looping voices still running (one-shots end at once here), by sound name.
    std::vector<std::string> Looping() const;
    float MasterVolume() const { return _masterVolume; }
    bool IsLoaded(const std::string& name) const { return _loaded.contains(name); }
    void ClearRecord() { _plays.clear(); }

private:
    std::map<std::string, double> _loaded; // name -> seconds
    std::vector<PlayCall> _plays;
    std::map<int, std::string> _looping;
    int _nextVoice = 1;
    float _masterVolume = 1.0f;
};

} // namespace Engine
