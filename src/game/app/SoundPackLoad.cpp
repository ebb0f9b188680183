#include "game/app/SoundPackLoad.h"

#include "engine/assets/AssetPack.h"
#include "engine/services/AudioManager.h"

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
    _decoding = std::async(std::launch::async, [pack, self, &dispatcher] {
        Decoded decoded;
        for (const Engine::AssetEntry& entry : pack->Entries()) {
            if (entry.type != Engine::EAssetType::Sound) continue;
            const auto clip = pack->GetSound(entry.name);
            if (clip) {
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
    return true;
}

void SoundPackLoad::Finish() {
    if (_finished || !_decoding.valid()) return;
    _finished = true;
    const Decoded decoded = _decoding.get();
    if (!decoded.error.empty()) _warnings.push_back(decoded.error);
    for (const auto& clip : decoded.clips) {
        if (!_audio.AddSound(clip)) _warnings.push_back("the audio device refused \"" + clip->name + "\"");
    }
}

} // namespace Varnel
