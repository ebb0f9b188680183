#include "game/app/SoundPackLoad.h"

#include "core/WorkerLaunch.h"
#include "engine/assets/AssetPack.h"
#include "engine/services/AudioManager.h"

#include <chrono>

namespace Varnel {

SoundPackLoad::~SoundPackLoad() {
    // A decode still going is waited for; what it posts finds this object gone.
    if (_decoding.valid()) _decoding.wait();
}

bool SoundPackLoad::Begin(const std::filesystem::path& packFile, Core::MainThreadDispatcher& dispatcher,
                          std::string& error) {
    std::shared_ptr<Engine::AssetPack> pack = Engine::AssetPack::Open(packFile, error);
    if (!pack) return false;
    // The worker alone uses the pack until it is done (a pack's decode cache is not shared across threads).
    std::weak_ptr<SoundPackLoad> self = weak_from_this();
    const Engine::IAudioDevice* device = &_audio.Device();
    _decoding = std::async(Core::kWorkerLaunch, [pack, self, device, &dispatcher] {
        Decoded decoded;
        for (const Engine::AssetEntry& entry : pack->Entries()) {
            if (entry.type != Engine::EAssetType::Sound) continue;
            const auto clip = pack->GetSound(entry.name);
            if (clip) {
                // Converted for the device here too: the long music clips would cost a frame each.
                decoded.prepared.push_back(device->Prepare(*clip));
                decoded.clips.push_back(clip.Ptr());
            } else if (decoded.error.empty()) {
                decoded.error = clip.Error();
            }
        }
        dispatcher.Post([self] {
            if (auto load = self.lock()) load->Finish();
        });
        return decoded;
    });
    // Without threads the decode runs here, and its completion is posted as above.
    if (_decoding.wait_for(std::chrono::seconds(0)) == std::future_status::deferred) _decoding.wait();
    return true;
}

void SoundPackLoad::Finish() {
    if (_finished || !_decoding.valid()) return;
    _finished = true;
    Decoded decoded = _decoding.get();
    if (!decoded.error.empty()) _warnings.push_back(decoded.error);
    for (std::size_t i = 0; i < decoded.clips.size(); ++i) {
        const auto& clip = decoded.clips[i];
        if (!_audio.AddSound(clip, std::move(decoded.prepared[i])))
            _warnings.push_back("the audio device refused \"" + clip->name + "\"");
    }
}

} // namespace Varnel
