// The ordered store of loaded asset packs, where a pack's number is its position, and the asynchronous
// request that loads one pack file off the main thread.
#pragma once

#include "engine/assets/AssetPack.h"

#include <future>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

// Pack numbers in load order.
enum class EAssetBundle : int { unit = 0, items = 1, particle = 2, background = 3 };

class AssetPackStore {
public:
    void Add(std::shared_ptr<const AssetPack> pack) { _packs.push_back(std::move(pack)); }
    void Clear() { _packs.clear(); }
    std::size_t Count() const { return _packs.size(); }
    // Null when no pack has that number yet.
    const AssetPack* At(std::size_t number) const {
        return number < _packs.size() ? _packs[number].get() : nullptr;
    }
    const AssetPack* At(EAssetBundle bundle) const { return At(static_cast<std::size_t>(bundle)); }

    template <typename T> AssetResult<T> Get(EAssetBundle bundle, std::string_view name) const {
        const AssetPack* pack = At(bundle);
        if (!pack) {
            return AssetResult<T>::Failure("asset pack " + std::to_string(static_cast<int>(bundle)) +
                                           " is not loaded (asked for \"" + std::string(name) + "\")");
        }
        return pack->Get<T>(name);
    }

private:
    std::vector<std::shared_ptr<const AssetPack>> _packs;
};

// The pack file a package URL names: "jar:file://<app>!/assets/unit" (how a phone addresses a file inside
// the application package) or a plain path ending in the pack's name, both resolved to
// `packDir`/unit.pack. Only the last segment is used and it must be a plain name (letters, digits, '_',
// '-') and the URL may not hold "..", so it cannot reach outside `packDir`; an empty path means it
// was refused.
std::filesystem::path PackFileForUrl(std::string_view url, const std::filesystem::path& packDir);

// Reads and checks a pack on a worker thread. Poll IsDone() once a frame; then take the pack (null on
// failure, with Error() saying why). Dropping an unfinished request waits for the read to end.
class AssetPackRequest {
public:
    explicit AssetPackRequest(std::filesystem::path file);
    static std::unique_ptr<AssetPackRequest> Start(std::filesystem::path file) {
        return std::make_unique<AssetPackRequest>(std::move(file));
    }

    bool IsDone() const;
    // Valid once IsDone(); the pack is handed over once.
    std::shared_ptr<const AssetPack> TakePack();
    const std::string& Error() const { return _error; }
    const std::filesystem::path& File() const { return _file; }

private:
    struct Outcome {
        std::unique_ptr<AssetPack> pack;
        std::string error;
    };
    void Collect() const;

    std::filesystem::path _file;
    mutable std::future<Outcome> _future;
    mutable bool _collected = false;
    mutable std::shared_ptr<const AssetPack> _pack;
    mutable std::string _error;
};

} // namespace Engine
